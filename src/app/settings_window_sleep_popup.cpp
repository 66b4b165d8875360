#include "app/settings_window_sleep_popup.h"

#include "app/settings_window_logic.h"
#include "app/settings_window_values.h"

namespace qel {

SleepTimePopupLogic::SleepTimePopupLogic(AppSettings settings, MessageHub* hub, WindowId mainWindow)
    : settings_(std::move(settings)), hub_(hub), mainWindow_(mainWindow) {}

int SleepTimePopupLogic::storedTime() const { return clampSleepTime(settings_.sleepTime()); }

int SleepTimePopupLogic::commit(int minutes) {
  const int value = clampSleepTime(minutes);
  settings_.setSleepTime(value);
  if (hub_) hub_->send(mainWindow_, {message::kKeyboardSleepTime, value, 0, {}});
  return value;
}

}  // namespace qel
