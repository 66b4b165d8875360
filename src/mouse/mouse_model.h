#pragma once
// The mouse page's configuration of one mouse: what each button does in four
// binding slots, the DPI levels, report rate and fire speed of three onboard
// profiles, their lighting, and the power and sensor settings the page takes from
// the settings file. A plain record; the files and the device writer work on it.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/device_feature.h"

namespace qel::mouse {

inline constexpr int kButtonCount = 13;
inline constexpr int kBindingSlots = 4;  // slots 0-2 reach the mouse; slot 3 lives in the file only
inline constexpr int kProfileCount = 3;
inline constexpr int kDpiLevelCount = 8;
inline constexpr int kLightModeCount = 14;
inline constexpr int kLightColourCount = 7;

inline constexpr std::string_view kButtonPrefix = "btn_MouseKey_Click";
inline constexpr std::string_view kInitialDisplayName = "InitNull";

// Binding values with a meaning of their own.
inline constexpr int kNoFunction = 0;
inline constexpr int kFirstBlockValue = 100;  // 100-110 carry a data block
inline constexpr int kFireKeyValue = 102;
inline constexpr int kLastBlockValue = 110;
inline constexpr int kFirstMacroValue = 120;  // and above: a user macro

// "btn_MouseKey_Click" followed by the index.
std::string buttonName(int index);
// The index behind the prefix; nullopt unless the name is one of the 13 names.
std::optional<int> buttonIndex(std::string_view name);

struct MouseButtonBinding {
  int previousValue = 0;  // restored when a value cannot be used
  int value = kNoFunction;
  std::string displayName{kInitialDisplayName};
  std::string macroId;       // "macGuid"
  std::string macroGroupId;  // "grpGuid"

  bool operator==(const MouseButtonBinding&) const = default;
};

// Button control name -> binding; always the 13 names (map order: Click0, Click1,
// Click10, Click11, Click12, Click2, ...).
using BindingTable = std::map<std::string, MouseButtonBinding>;

// The 13 names, each with value 0, display name "InitNull" and no macro.
BindingTable bindingTemplate();

struct DpiLevel {
  int enabled = 0;
  int step = 1;              // row of the sensor's DPI table, 1 ... row count
  std::uint32_t colour = 0;  // 0xAARRGGBB

  bool operator==(const DpiLevel&) const = default;
};

struct MouseProfileSettings {
  std::vector<DpiLevel> dpiLevels;  // at most 8
  int fireValue = 0;
  int reportRate = 0;  // 0 slowest ... 3 fastest
  int currentDpiLevel = 0;

  bool operator==(const MouseProfileSettings&) const = default;
};

struct LightColour {
  int enabled = 0;
  std::uint32_t colour = 0;  // 0xAARRGGBB

  bool operator==(const LightColour&) const = default;
};

struct MouseLightMode {
  int currentMode = 0;  // the profile's selected mode; mode 0's record is the one that counts
  int brightness = 0;
  int speed = 0;
  int direction = 0;
  std::vector<LightColour> colours;  // at most 7

  bool operator==(const MouseLightMode&) const = default;
};

using ProfileLighting = std::array<MouseLightMode, kLightModeCount>;

struct MouseMain {
  int version = 0;
  int currentProfile = 0;  // 0 ... 2

  bool operator==(const MouseMain&) const = default;
};

// Section "Set" of the settings file; not part of the JSON file.
struct MousePageSettings {
  int savePowerSelect = 0;
  int sleepTime = 0;  // minutes
  int pdTime = 0;     // minutes
  int straightLineCorrectEn = 0;
  int rippleCtrlEn = 0;
  int lodHeight = 0;

  bool operator==(const MousePageSettings&) const = default;
};

struct MouseModel {
  MouseDescription description;
  std::array<BindingTable, kBindingSlots> bindings{bindingTemplate(), bindingTemplate(), bindingTemplate(),
                                                   bindingTemplate()};
  std::array<MouseProfileSettings, kProfileCount> profiles{};
  std::array<ProfileLighting, kProfileCount> lighting{};
  MouseMain main;
  MousePageSettings pageSettings;

  // The profile's selected lighting mode (mode 0's record holds it), 0 for a bad profile.
  int currentLightMode(int profile) const;
};

// Profile and level indexes are checked by these; out of range gives nullptr.
const DpiLevel* dpiLevel(const MouseModel& model, int profile, int level);
DpiLevel* dpiLevel(MouseModel& model, int profile, int level);

}  // namespace qel::mouse
