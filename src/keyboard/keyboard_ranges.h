#pragma once
// What each value of a keyboard profile may hold, checked in one place.
//
// Working files get damaged (hand edits, other tools, crashes elsewhere) and the
// firmware takes whatever bytes it is sent, so a profile read from any file is
// checked here before it can reach the keyboard. Two uses:
//   - clamp (working files): each bad value becomes the nearest allowed one, or the
//     factory value where "nearest" means nothing (a key gets its factory function);
//     one debug line per value replaced;
//   - refuse (imports): nothing changes; one problem per bad value.
// Problems name the member as the file spells it, then the value:
//   "KBled[0].brightnessvalue: 100 is outside 0..5"            (one-profile file)
//   "KBKey.btn_KBKey_A[1]: 99999 is not a key function"        (all-profiles file, profile 1)

#include <set>
#include <span>
#include <string>
#include <vector>

#include "keyboard/keyboard_model.h"
#include "keyboard/keyboard_records.h"
#include "knowledge/device_feature.h"
#include "macro/macro_transfer.h"

namespace qel::keyboard {

// The lighting panel's sliders run 0 ... 5 (the command sends 6 - brightness, so a
// larger value wraps into a byte the firmware does not know); "KBLedDirtect" has four
// options.
inline constexpr int kBrightnessMax = 5;
inline constexpr int kSpeedMax = 5;
inline constexpr int kDirectionMax = 3;
inline constexpr int kColourMax = 0xFFFFFF;  // 0xRRGGBB
inline constexpr int kColourFlagMax = 1;
// The sleep-time popup's range; the command carries seconds in a word.
inline constexpr int kSleepMinutesMin = 1;
inline constexpr int kSleepMinutesMax = 60;
// A macro slot is one byte.
inline constexpr int kMacroSlotMax = macro::kMacroSlotCount - 1;

// What a profile's values are checked against.
struct ProfileLimits {
  LightingModeTable modes;         // a selected mode must be one the device has
  std::set<int> deviceCodes;       // codes of this device's own keys (extension keys) beyond the key table
  macro::MacroLookup macroExists;  // null: no macro exists, so no macro key is valid
};

// The limits of a loaded model's device; macros as the lookup finds them.
ProfileLimits profileLimits(const KeyboardModel& model, macro::MacroLookup macros);

// One line per bad value (see above).
using RangeProblems = std::vector<std::string>;

// How member names are spelled: a one-profile file has one value per button and the
// 14 modes directly under "KBled"; an all-profiles file has arrays, and the profile
// is their element p.
inline constexpr int kOneProfileForm = -1;

// Whether a key may carry code: a code of the key table (keyboard usages, the device
// functions, the buttons' own codes), one of the device's own keys, or the macro code
// bound to a macro the store has.
bool keyCodeAllowed(int code, const MacroRef& macro, const ProfileLimits& limits);

// Refuse: every value outside its range, nothing changed.
RangeProblems findOutOfRange(const ProfileSettings& profile, const ProfileLimits& limits,
                             int profileInFile = kOneProfileForm);
RangeProblems findOutOfRange(std::span<const ProfileSettings> profiles, const ProfileLimits& limits);

// Clamp: every value outside its range replaced (factory: the same profile's factory
// settings, whose values are used where they are themselves in range). Returns what
// was replaced; empty when the profile was already in range.
RangeProblems clampToRange(ProfileSettings& profile, const ProfileSettings& factory, const ProfileLimits& limits,
                           int profileInFile = kOneProfileForm);
RangeProblems clampToRange(std::span<ProfileSettings> profiles, std::span<const ProfileSettings> factory,
                           const ProfileLimits& limits);

int clampSleepMinutes(int minutes);

}  // namespace qel::keyboard
