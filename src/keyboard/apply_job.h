#pragma once
// One run of the keyboard apply worker: what it is asked to do (a copy of the page's
// model, taken on the page's thread, and the request flags) and what came of it.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "device/apply_rules.h"
#include "keyboard/keyboard_commands.h"
#include "keyboard/keyboard_image.h"
#include "keyboard/keyboard_lighting.h"
#include "keyboard/keyboard_macro_keys.h"
#include "keyboard/keyboard_model.h"

namespace qel::keyboard {

// The command class of a write (the wParam of msg::kKeyboardApply): the sleep
// time (the settings window's msg::kKeyboardSleepTime) or a plain edit.
inline constexpr int kClassSleepTime = 2;
inline constexpr int kClassKey = 4;
inline constexpr int kClassScroll = 5;
inline constexpr int kClassLighting = 9;

struct ApplyFlags {
  bool fullCheck = false;          // compare stamps (a keyboard connected, a profile changed)
  bool forceFullWrite = false;     // write the whole profile whatever the stamps say
  bool allProfilesChange = false;  // the whole configuration changed
  bool profileSwitch = false;      // the keyboard's own profile choice is to be adopted
  bool fireKey = false;            // write every fire key of the profile
  bool sleepTime = false;          // send the sleep time
  bool powerDownTime = false;      // send "PDTime"
  bool silent = false;             // no busy indicator

  // Merges the requests of another edit into these.
  void merge(const ApplyFlags& other);
  bool any() const;
};

struct ApplyJob {
  ApplyFlags flags;
  int commandClass = kClassKey;
  // The edited button of a plain write of class 4 or 5, and the layer it was edited on.
  std::string editedButton;
  bool fnLayer = false;

  KeyboardModel model;  // a copy; the run never touches the page's model
  SingleColourChoice colourChoice;
  std::optional<KeyboardImage> previousImage;
  macro::MacroSnapshot macros;

  int connectionState = 0;   // the main window's connection state; 1 forces a single write
  int sleepMinutes = 0;      // "SleepTime" of Set.ini
  int powerDownMinutes = 0;  // "PDTime"
  // Fresh stamps for the run (one for the current profile, or profiles 0, 1 and 2).
  std::array<std::uint16_t, 3> freshStamps{};

  // A job that writes one edited entry (or the lighting) and nothing else.
  bool plainEdit() const;
  // Takes in a job made later, while this one waited for the run under way: the later
  // model wins, every request of both is kept, and two different edits (or an edit
  // and a check) become one full write that carries them all.
  void merge(ApplyJob&& later);
};

using ApplyOutcome = device::ApplyOutcome;

struct ApplyResult {
  ApplyOutcome outcome = ApplyOutcome::Unchanged;
  int profile = 0;  // the onboard profile the run worked on
  int writeCount = 1;
  std::optional<int> reportedProfile;                    // from the full check (0 or 1)
  std::optional<ConfigStamps> deviceStamps;              // from the full check
  bool adoptProfile = false;                             // the page shows the reported profile
  std::vector<std::pair<int, std::uint16_t>> newStamps;  // (profile, stamp) drawn by the run
  std::optional<ReportedLighting> lighting;              // the keyboard's lighting mode, when read back
  KeyboardImage image;                                   // the image as last built
  // The language text the page shows after the run ("maxMacroWarn": a macro was too long).
  std::optional<std::string> userMessage;
  std::vector<std::string> keysWithoutMacro;  // control names of keys whose macro did not fit
  bool silent = false;
};

}  // namespace qel::keyboard
