/*
 * Reads a device folder's DeviceFeature.ini into keyboard, mouse, lighting-list and main-window
 * records, one key per ini call, with no cached state. Each public reader builds the file path
 * with deviceFeaturePath; the keyboard and mouse readers also log a missing file and attach the
 * folder's stamps. Lighting-mode codes are gathered into a table and then folded into a bit mask
 * by lightingModeMask.
 */
#include "knowledge/device_feature.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "platform/debug_log.h"
#include "platform/ini_profile.h"
#include "platform/text.h"

namespace qel {
namespace {

std::string numbered(std::string_view prefix, int n) { return std::string(prefix) + std::to_string(n); }

// A fixed text field of n UTF-16 units: the classic read cuts at size - 1.
std::string readText(const std::filesystem::path& file, std::string_view section, std::string_view key, int n) {
  // The one extra unit leaves room for the terminator: n = 8 asks for 9 and keeps up to 8 units.
  return ini::readString(file, section, key, {}, static_cast<std::uint32_t>(n) + 1);
}

void noteMissing(const std::filesystem::path& file) {
  std::error_code error;
  // The error_code form reports false when the check itself fails, so that case logs too.
  if (!std::filesystem::exists(file, error)) debugLog("device description missing, using defaults: " + file.string());
}

LightingModeTable readLightingModeTable(const std::filesystem::path& file) {
  LightingModeTable table;
  for (int i = 0; i < kLightingModeCount; ++i) {
    // Only the low 8 bits are the device's code.
    const auto code = static_cast<std::uint8_t>(ini::readNumber(file, "LEDMAP", "LED" + std::to_string(i) + "_MAP"));
    // A value whose low byte is 0 counts as absent, e.g. 256 truncates to 0 and the mode is left
    // out.
    if (code != 0) table[i] = code;
  }
  return table;
}

int readWriteTimes(const std::filesystem::path& file) {
  const int times = ini::readNumber(file, "Config", "WriteTimes");
  // A missing, zero or negative value gives 4.
  return times <= 0 ? kDefaultWriteTimes : times;
}

std::string withoutTabs(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\t'), text.end());
  return text;
}

void readDpiRows(const std::filesystem::path& file, MouseDescription& mouse) {
  const std::string section = numbered("Chip", mouse.chipNumber);
  // A negative count clamps to 0 and reads no rows; one above 4096 is logged and clamped.
  const int count = ini::readNumber(file, section, "DPI_GEAR_NUM");
  if (count > kMaxDpiRows) debugLog("DPI_GEAR_NUM " + std::to_string(count) + " cut to " + std::to_string(kMaxDpiRows));
  mouse.dpiGearNum = std::clamp(count, 0, kMaxDpiRows);
  for (int n = 1; n <= mouse.dpiGearNum; ++n) {
    // A row with fewer than three fields reads the missing ones as empty and 0.
    const auto fields = splitFields(ini::readString(file, section, std::to_string(n)));
    DpiRow row;
    row.label = withoutTabs(fields[0]);
    if (fields.size() > 1) row.value1 = parseLeadingInt(fields[1]);
    if (fields.size() > 2) row.value2 = parseLeadingInt(fields[2]);
    // Rows are keyed from 1, matching the ini keys, not from 0.
    mouse.dpiRows[n] = std::move(row);
  }
}

}  // namespace

std::filesystem::path deviceFeaturePath(const std::filesystem::path& deviceFolder) {
  // String concatenation, not operator/, so "res/M1" gives "res/M1/Config/DeviceFeature.ini" with
  // "/" as separator.
  return std::filesystem::path(deviceFolder.string() + "/Config/DeviceFeature.ini");
}

std::uint16_t lightingModeMask(const LightingModeTable& table) {
  std::uint32_t mask = 0;
  for (const auto& [mode, code] : table) {
    if (code == 0) continue;
    // Unsigned arithmetic gives the non-negative remainder for codes below 0x81.
    const std::uint32_t bit = (static_cast<std::uint32_t>(code) - 0x81u) % 32u;
    mask |= 1u << bit;
  }
  // Bits 16 to 31 are dropped, so a code of 0x91 ... 0xA0 sets nothing in the result.
  return static_cast<std::uint16_t>(mask);
}

KeyboardDescription readKeyboardDescription(const std::filesystem::path& deviceFolder) {
  const auto file = deviceFeaturePath(deviceFolder);
  noteMissing(file);
  KeyboardDescription keyboard;
  keyboard.lightingModes = readLightingModeTable(file);
  keyboard.lightingModeMask = lightingModeMask(keyboard.lightingModes);
  keyboard.fnEn = ini::readInt(file, "Init", "FnEn", 0);
  keyboard.writeTimes = readWriteTimes(file);
  keyboard.stamps = readStamps(deviceFolder);
  return keyboard;
}

MouseDescription readMouseDescription(const std::filesystem::path& deviceFolder) {
  const auto file = deviceFeaturePath(deviceFolder);
  noteMissing(file);
  MouseDescription mouse;
  for (int n = 1; n <= kMouseButtonKeyCount; ++n) {
    // Keys start at K1 while the arrays are zero-based.
    mouse.buttonNumbers[n - 1] = ini::readNumber(file, "KEYMAP", "K" + std::to_string(n) + "_MAP");
    mouse.buttonDefaults[n - 1] = ini::readNumber(file, "KEYMAP", "K" + std::to_string(n) + "_DEF");
  }
  mouse.keyNum = ini::readNumber(file, "KEYMAP", "KeyNum");
  mouse.lightingModes = readLightingModeTable(file);
  mouse.lightingModeMask = lightingModeMask(mouse.lightingModes);
  mouse.writeTimes = readWriteTimes(file);
  mouse.ledModeSwitchEnable = ini::readNumber(file, "Config", "LED_MODE_SW_EN");
  mouse.uiDpiGearNum = ini::readNumber(file, "Config", "UI_DPI_GEAR_NUM");
  mouse.remoteFirmwareVersion = readText(file, "Config", "RemoteFirmWareVersion", 8);
  mouse.remoteCustomVersion = readText(file, "Config", "RemoteCustomVersion", 16);
  mouse.dongleFirmwareVersion = readText(file, "Config", "DongleFirmWareVersion", 8);
  // Must be read before readDpiRows, which names its "Chip%d" section from this number.
  mouse.chipNumber = ini::readNumber(file, "Config", "ChipType");
  readDpiRows(file, mouse);
  mouse.stamps = readStamps(deviceFolder);
  return mouse;
}

LightingModeLists readLightingModeLists(const std::filesystem::path& deviceFolder) {
  const auto file = deviceFeaturePath(deviceFolder);
  LightingModeLists lists;
  for (int i = 0; i < kLightingModeCount; ++i) {
    // An empty value counts as missing: the model lacks the mode.
    const std::string value = ini::readString(file, "LEDEN", std::to_string(i));
    if (!value.empty()) lists[i] = splitFields(value);
  }
  return lists;
}

MainWindowLookups readMainWindowLookups(const std::filesystem::path& deviceFolder) {
  const auto file = deviceFeaturePath(deviceFolder);
  MainWindowLookups lookups;
  for (int n = 1; n <= kLookupButtonCount; ++n) {
    const int value = ini::readNumber(file, "KEYMAP", "K" + std::to_string(n) + "_MAP");
    // A missing key reads as 0, so value 0 maps to the first button without a value.
    lookups.buttonByValue.emplace(value, n - 1);  // keeps the lower button on a repeated value
  }
  lookups.lightingModes = readLightingModeTable(file);
  return lookups;
}

}  // namespace qel
