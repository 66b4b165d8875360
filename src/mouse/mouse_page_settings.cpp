/*
 * Reads and writes the power and sensor keys of section "Set" through the ini helpers, and copies
 * the five reset keys between sections and files. Each writer goes on after a key fails, logs the
 * failure and returns false if any key failed.
 */
#include "mouse/mouse_page_settings.h"

#include <string>

#include "platform/debug_log.h"
#include "platform/ini_profile.h"

namespace qel::mouse {
namespace {

// The keys of section "Set" a reset takes from section "Reset".
constexpr const char* kResetKeys[] = {"LODHeight", "SleepTime", "PDTime", "StraightLineCorrectEn", "RippleCtrlEn"};

bool writeSet(const std::filesystem::path& file, std::string_view key, int value) {
  // Values are written as decimal text from std::to_string; the failure is logged here so callers
  // only combine the results.
  if (ini::writeString(file, "Set", key, std::to_string(value))) return true;
  debugLog("settings: cannot write Set/" + std::string(key) + " to " + file.string());
  return false;
}

}  // namespace

MousePageSettings readPageSettings(const std::filesystem::path& settingsFile) {
  MousePageSettings settings;
  settings.savePowerSelect = ini::readNumber(settingsFile, "Set", "SavePowerSelect");
  settings.sleepTime = ini::readNumber(settingsFile, "Set", "SleepTime");
  settings.pdTime = ini::readNumber(settingsFile, "Set", "PDTime");
  settings.straightLineCorrectEn = ini::readNumber(settingsFile, "Set", "StraightLineCorrectEn");
  settings.rippleCtrlEn = ini::readNumber(settingsFile, "Set", "RippleCtrlEn");
  settings.lodHeight = ini::readNumber(settingsFile, "Set", "LODHeight");
  return settings;
}

bool writeAppliedPageSettings(const std::filesystem::path& settingsFile, const MousePageSettings& settings) {
  // Each call comes before "&& ok" so every key is tried after a failure; "PDTime" and
  // "SavePowerSelect" are not written here.
  bool ok = writeSet(settingsFile, "LODHeight", settings.lodHeight);
  ok = writeSet(settingsFile, "SleepTime", settings.sleepTime) && ok;
  ok = writeSet(settingsFile, "StraightLineCorrectEn", settings.straightLineCorrectEn) && ok;
  return writeSet(settingsFile, "RippleCtrlEn", settings.rippleCtrlEn) && ok;
}

bool copyResetPageSettings(const std::filesystem::path& from, const std::filesystem::path& to) {
  bool ok = true;
  for (const char* key : kResetKeys) {
    // An empty string is taken as a key the source lacks.
    const std::string value = ini::readString(from, "Set", key);
    // A key the source lacks is left as the target has it.
    if (!value.empty()) ok = ini::writeString(to, "Set", key, value) && ok;
  }
  if (!ok) debugLog("settings: page settings not copied from " + from.string() + " to " + to.string());
  return ok;
}

bool restoreFactoryPageSettings(const std::filesystem::path& settingsFile) {
  bool ok = true;
  for (const char* key : kResetKeys) {
    // A key missing from section "Reset" reads as 0, and that 0 is written into "Set".
    ok = writeSet(settingsFile, key, ini::readNumber(settingsFile, "Reset", key)) && ok;
  }
  return ok;
}

}  // namespace qel::mouse
