#pragma once
// The keyboard's sleep-time popup (`CKBSpecialFuncSet`, layout "KBSpecialFuncSet"):
// one time of 1 ... 60 minutes, kept as "SleepTime" in [Set] and handed to the main
// window with message 2069 for the keyboard page.

#include "app/settings.h"
#include "messaging/message_hub.h"

namespace qel {

class SleepTimePopupLogic {
 public:
  SleepTimePopupLogic(AppSettings settings, MessageHub* hub, WindowId mainWindow);

  // The stored time, clamped, for the slider and the edit when the popup opens.
  int storedTime() const;
  // Clamps, writes "SleepTime", sends 2069 (time, 0); returns the time to show. Nothing
  // is sent when the settings file cannot be written.
  int commit(int minutes);

 private:
  AppSettings settings_;
  MessageHub* hub_;
  WindowId mainWindow_;
};

}  // namespace qel
