#pragma once
// Added profiles: named sets of key functions, macro bindings and lighting, each in
// a file of its own ("/Config/Profile%d.json"), listed in section "AddProfile" of
// the device description file ("ProfileNum", "Profile%d" = display name), and shown
// in the two onboard profiles through "ApplyProfile%d".
//
// Every change keeps the files and the list in step: a change either completes or
// leaves files and list as they were.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/config_load.h"
#include "keyboard/keyboard_model.h"
#include "keyboard/keyboard_ranges.h"
#include "keyboard/keyboard_records.h"

namespace qel::keyboard {

struct AddedProfile {
  std::string key;       // "Profile%d", i = its place in the list
  std::string name;      // display name
  bool applied = false;  // an onboard profile shows it
  int slot = -1;         // the onboard profile it was last saved from
  ProfileSettings settings;
  FileLoad loaded = FileLoad::Read;  // Unusable: its file is never written and it is never sent
};

class AddedProfiles {
 public:
  explicit AddedProfiles(std::filesystem::path deviceFolder) : folder_(std::move(deviceFolder)) {}

  // Reads "ProfileNum", the names, every profile's file and the slots. A missing file
  // gives the factory settings; a damaged one (unreadable, or a member of the wrong
  // type) is kept aside and reported and gives the factory settings too. Values out of
  // range are brought into it (keyboard_ranges.h).
  void load(const ProfileSettings& factory, const ProfileLimits& limits);

  const std::vector<AddedProfile>& list() const { return list_; }
  // The added profile an onboard slot (0, 1) shows; nullopt when "ApplyProfile%d" names
  // none or one that does not exist.
  std::optional<int> slotProfile(int slot) const;
  const AddedProfile* find(int index) const;

  // Adds a profile holding settings, named after its key (with "(%d)" appended when an
  // added profile already shows that name). Nothing changes when its file cannot be
  // created. Returns its index.
  std::optional<int> add(const ProfileSettings& settings, int currentProfile);
  // Deletes a profile that no slot shows and renumbers the later ones (their files
  // move down one number). Either everything moves or nothing does.
  bool remove(int index);
  // A display name may not hold a line end.
  bool rename(int index, const std::string& name);
  // Slot p shows added profile index ("ApplyProfile%d" written at once).
  bool applyToSlot(int slot, int index);
  // The profile takes the slot's settings and writes its file; false, with nothing
  // written, for a profile whose damaged file could not be kept aside.
  bool save(int index, const ProfileSettings& settings, int slot);

  const std::filesystem::path& folder() const { return folder_; }

 private:
  void markApplied();

  std::filesystem::path folder_;
  std::vector<AddedProfile> list_;
  std::array<std::optional<int>, kOnboardSlots> slots_;
};

// Reads a one-profile file onto settings (the factory settings of profile p); settings
// stay as they are unless the file reads whole. A damaged file is kept aside.
FileLoad readProfileFile(const std::filesystem::path& file, ProfileSettings& settings, int profile,
                         ConfigProblems& problems);

}  // namespace qel::keyboard
