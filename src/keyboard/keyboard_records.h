#pragma once
// The plain records of the keyboard configuration: one key record per button and
// onboard profile, fourteen lighting mode records per onboard profile.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qel::keyboard {

inline constexpr int kProfileCount = 4;                             // onboard profiles the maps hold
inline constexpr int kOnboardSlots = 2;                             // onboard profiles the keyboard offers (0 and 1)
inline constexpr int kModeCount = 14;                               // lighting modes per profile
inline constexpr int kColourSlots = 7;                              // colour slots per lighting mode
inline constexpr int kMatrixRows = 20;                              // key matrix: rows 0 ... 19
inline constexpr int kMatrixColumns = 8;                            // columns 0 ... 7
inline constexpr int kLayerEntries = kMatrixRows * kMatrixColumns;  // 160 key entries per layer
inline constexpr int kKeyTableEntries = 2 * kLayerEntries;          // normal layer, then Fn layer
inline constexpr int kScrollEntries = 4;                            // up, down, second up, second down
inline constexpr int kScrollFnOffset = 10;                          // Fn-layer scroll entries start here
inline constexpr std::string_view kNoPosition = "Null1";

// A macro a key plays: the macro store's group and macro GUIDs and the device slot.
struct MacroRef {
  std::string groupId;  // "grpGuid"
  std::string macroId;  // "macGuid"
  int memoryId = 0;     // "MemMacId" / "FnMemMacId"

  bool empty() const { return groupId.empty() && macroId.empty(); }
  bool operator==(const MacroRef&) const = default;
};

struct KeyRecord {
  int defaultCode = 0;  // the button's own code; locates the key in the matrix
  int normalCode = 0;   // function on the normal layer
  MacroRef normalMacro;
  std::string position;  // "r_c", or "Null1" when no matrix position holds the default code
  int fnCode = 0;        // function on the Fn layer
  MacroRef fnMacro;

  bool operator==(const KeyRecord&) const = default;
};

struct ColourSlot {
  int flag = 0;    // non-zero: the slot is in use
  int colour = 0;  // 0xRRGGBB

  bool operator==(const ColourSlot&) const = default;
};

struct LedModeRecord {
  int selection = 0;   // "curselmode"; mode 0's record holds the profile's selected mode
  int brightness = 0;  // "brightnessvalue"
  int speed = 0;       // "frequencyvalue"
  int direction = 0;   // "directionsel"
  std::array<ColourSlot, kColourSlots> colours{};

  bool operator==(const LedModeRecord&) const = default;
};

// Button name -> record, in name order.
using KeyMap = std::map<std::string, KeyRecord>;
using LedProfile = std::array<LedModeRecord, kModeCount>;

// One profile's settings as the files and added profiles carry them.
struct ProfileSettings {
  KeyMap keys;
  LedProfile lighting{};

  bool operator==(const ProfileSettings&) const = default;
};

// The scroll-wheel controls, whose names carry the profile number.
enum class ScrollControl { Up = 0, Down = 1, SecondUp = 2, SecondDown = 3 };

// "btn_KB_Scr_Up%d", "btn_KB_Scr_Dn%d", "btn_KB_Scr2_Up%d", "btn_KB_Scr2_Dn%d".
std::string scrollControlName(ScrollControl control, int profile);
// Whether a button is a scroll-wheel control (its name contains "btn_KB_Scr").
bool isScrollControl(std::string_view buttonName);
// Which scroll entry a scroll-wheel control names, whatever its profile number.
std::optional<ScrollControl> scrollControlOf(std::string_view buttonName);

// The selected lighting mode of a profile (mode 0's selection); 0 when that is not a mode index.
int selectedMode(const LedProfile& lighting);

}  // namespace qel::keyboard
