/*
 * Clamps sleep minutes to 1...60, reads them from the edit's text, and stores them in the settings
 * file, telling the main window only when a change is settled.
 */
#include "keyboard/sleep_time.h"

#include <algorithm>

#include "platform/debug_log.h"
#include "platform/ini_profile.h"
#include "platform/text.h"

namespace qel::keyboard {

int clampSleepMinutes(int minutes) { return std::clamp(minutes, kMinSleepMinutes, kMaxSleepMinutes); }

int sleepMinutesFromText(std::string_view text) { return clampSleepMinutes(parseLeadingInt(text)); }

std::optional<int> changeSleepTime(const std::filesystem::path& settingsFile, int minutes, SleepChange change,
                                   MessageHub* hub, WindowId mainWindow) {
  // The clamped value is both written and returned, so an empty edit (read as 0) is stored as 1
  // and 90 as 60.
  const int value = clampSleepMinutes(minutes);
  if (!ini::writeInt(settingsFile, "Set", "SleepTime", value)) {
    debugLog("sleep time: cannot write SleepTime=" + std::to_string(value) + " to " + settingsFile.string());
    return std::nullopt;
  }
  // A dragging change writes the file only; the message follows a successful write, and a null hub
  // sends nothing.
  if (change == SleepChange::Settled && hub) hub->send(mainWindow, {kSleepTimeMessage, value, 0, {}});
  return value;
}

}  // namespace qel::keyboard
