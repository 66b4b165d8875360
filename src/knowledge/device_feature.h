#pragma once
// The device description file "/Config/DeviceFeature.ini" of a device folder:
// what a keyboard or mouse model can do (lighting modes, buttons, DPI table,
// write count, version texts). A missing file or key is not an error: every
// value takes its default. Every reader returns a fresh record, so reading
// twice gives the same result as reading once.
//
// Two integer rules are in use. Most keys are read as text and converted
// leniently (leading blanks and a sign, digits up to the first non-digit,
// otherwise 0). "FnEn", "ProfileNum" and "CurProfile" follow the classic
// profile-int rules (qel::ini::readInt, default 0).

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "knowledge/device_stamps.h"

namespace qel {

inline constexpr int kLightingModeCount = 14;
inline constexpr int kMouseButtonKeyCount = 12;
inline constexpr int kLookupButtonCount = 16;
inline constexpr int kDefaultWriteTimes = 4;
// A "DPI_GEAR_NUM" beyond this is taken as this many rows, so that a damaged
// file cannot make the reader loop for billions of keys.
inline constexpr int kMaxDpiRows = 4096;

// Mode index (0 ... 13) -> the device's code of that lighting mode. Modes the
// model lacks (code 0) are absent.
using LightingModeTable = std::map<int, std::uint8_t>;

// Mode index -> the fields of its "LEDEN" entry: field 0 names a page control,
// field 2 shows (non-zero) or hides (zero) it. Modes without an entry are absent.
using LightingModeLists = std::map<int, std::vector<std::string>>;

struct KeyboardDescription {
  LightingModeTable lightingModes;
  std::uint16_t lightingModeMask = 0;
  int fnEn = 0;  // edited key layer: 0 normal, 1 Fn
  int writeTimes = kDefaultWriteTimes;
  ConfigStamps stamps{};
};

// One row of the sensor's DPI table ("Chip%d", key n).
struct DpiRow {
  std::string label;  // tabs removed
  int value1 = 0;
  int value2 = 0;
};

struct MouseDescription {
  std::array<int, kMouseButtonKeyCount> buttonNumbers{};   // "K%d_MAP", n = 1 ... 12
  std::array<int, kMouseButtonKeyCount> buttonDefaults{};  // "K%d_DEF"
  int keyNum = 0;
  LightingModeTable lightingModes;
  std::uint16_t lightingModeMask = 0;
  int ledModeSwitchEnable = 0;  // "LED_MODE_SW_EN"
  int writeTimes = kDefaultWriteTimes;
  int uiDpiGearNum = 0;               // DPI levels the page offers
  std::string remoteFirmwareVersion;  // at most 8 UTF-16 units
  std::string remoteCustomVersion;    // at most 16
  std::string dongleFirmwareVersion;  // at most 8
  int chipNumber = 0;                 // "Config"/"ChipType": names the "Chip%d" sections
  int dpiGearNum = 0;                 // rows read, 0 ... kMaxDpiRows
  std::map<int, DpiRow> dpiRows;      // row number 1 ... dpiGearNum
  ConfigStamps stamps{};
};

// What the main window needs from a device folder.
struct MainWindowLookups {
  std::map<int, int> buttonByValue;  // "K%d_MAP" value -> n - 1; the lower button wins
  LightingModeTable lightingModes;
};

// The description file of a device folder: the folder followed by "/Config/DeviceFeature.ini".
std::filesystem::path deviceFeaturePath(const std::filesystem::path& deviceFolder);

KeyboardDescription readKeyboardDescription(const std::filesystem::path& deviceFolder);
MouseDescription readMouseDescription(const std::filesystem::path& deviceFolder);
LightingModeLists readLightingModeLists(const std::filesystem::path& deviceFolder);
MainWindowLookups readMainWindowLookups(const std::filesystem::path& deviceFolder);

// Bit ((code - 0x81) mod 32) for every non-zero code, cut to 16 bits.
std::uint16_t lightingModeMask(const LightingModeTable& table);

}  // namespace qel
