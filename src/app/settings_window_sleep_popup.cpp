/*
 * Backs the keyboard's sleep-time popup. storedTime reads SleepTime and clamps it to 1 ... 60.
 * commit clamps the value and writes it, and only after a successful write sends the time to the
 * main window.
 */
#include "app/settings_window_sleep_popup.h"

#include "app/settings_window_logic.h"
#include "app/settings_window_values.h"
#include "messaging/messages.h"
#include "platform/debug_log.h"

namespace qel {

SleepTimePopupLogic::SleepTimePopupLogic(AppSettings settings, MessageHub* hub, WindowId mainWindow)
    : settings_(std::move(settings)), hub_(hub), mainWindow_(mainWindow) {}

int SleepTimePopupLogic::storedTime() const { return clampSleepTime(settings_.sleepTime()); }

int SleepTimePopupLogic::commit(int minutes) {
  const int value = clampSleepTime(minutes);
  // The keyboard is told only of a time the settings file holds.
  if (!settings_.setSleepTime(value)) {
    debugLog("sleep time: cannot store SleepTime=" + std::to_string(value));
    // The clamped value is still returned, so the popup shows what was entered even though it was
    // not stored.
    return value;
  }
  if (hub_) hub_->send(mainWindow_, {msg::kKeyboardSleepTime, value, 0, {}});
  return value;
}

}  // namespace qel
