#pragma once
// The keyboard model: the device description, the key matrix, the extension keys,
// and per onboard profile the key records and lighting records, working and factory.

#include <array>
#include <filesystem>
#include <string>

#include "keyboard/config_load.h"
#include "keyboard/key_matrix.h"
#include "keyboard/keyboard_config_json.h"
#include "keyboard/keyboard_records.h"
#include "knowledge/device_feature.h"
#include "knowledge/ext_keys.h"
#include "macro/macro_transfer.h"

namespace qel::keyboard {

struct KeyboardModel {
  int version = 0;         // "ver"
  int currentProfile = 0;  // "curporfile", 0-based; always 0 ... 3
  KeyboardDescription description;
  KeyMatrix matrix;
  ExtKeyMap extKeys;
  std::array<ProfileSettings, kProfileCount> working;
  std::array<ProfileSettings, kProfileCount> factory;

  ProfileSettings& current() { return working[currentProfile]; }
  const ProfileSettings& current() const { return working[currentProfile]; }
};

// What the load did with each configuration file and what it found wrong in them.
struct LoadReport {
  ConfigProblems factory;
  ConfigProblems working;
  FileLoad factoryLoad = FileLoad::Missing;
  FileLoad workingLoad = FileLoad::Missing;
  // The values that were out of range and were replaced, one line each.
  std::vector<std::string> clamped;
};

// The records of a new profile p: the 240 keyboard buttons, then the extension keys,
// then the four scroll-wheel controls named with p; default and normal code the
// row's code, Fn code 0, no macros, positions resolved from the matrix. Lighting zero.
ProfileSettings newProfileSettings(const KeyMatrix& matrix, const ExtKeyMap& extKeys, int profile);

// The load sequence: description, matrix, extension keys, new records, factory file,
// working file ("ver" and "curporfile" from it), positions. The factory file is read
// onto the new records, the working file onto the factory values. A damaged file
// (unreadable, or with a member of the wrong type) is kept aside and reported, and
// its values are those it would have been read onto; a missing working file gives the
// factory values. Every value read is then brought into its range (keyboard_ranges.h);
// macros: how the macro store is asked whether a macro key's macro exists (null: not
// asked, a bound macro counts as existing).
KeyboardModel loadKeyboardModel(const std::filesystem::path& deviceFolder, LoadReport* report = nullptr,
                                const macro::MacroLookup& macros = {});

// The settings with the scroll-wheel controls named for onboard profile p.
ProfileSettings forProfile(const ProfileSettings& settings, int profile);

// Every record's position from its default code (scroll-wheel controls have none).
void resolvePositions(const KeyMatrix& matrix, std::array<ProfileSettings, kProfileCount>& profiles);
void resolvePositions(const KeyMatrix& matrix, KeyMap& keys);

// A profile number as an index into the maps: 0 ... 3, anything else 0.
int validProfile(int profile);

// The model's record of a button in the current profile; null when there is none.
KeyRecord* findKey(KeyboardModel& model, std::string_view buttonName);

}  // namespace qel::keyboard
