#pragma once
// The pages' and the settings window's requests for a write: the keyboard's
// (msg::kKeyboardApply, the sleep time) and the mouse's (msg::kMouseApply, the
// settings window's mouse options, kept until the mouse page takes them). A request
// holds the device's busy flag and pauses its status poll until the run ends; one
// made while a poll's read is out runs when its answer has come.

#include <cstdint>
#include <utility>

#include "app/shell_device_selection.h"
#include "app/shell_status_polls.h"
#include "app/shell_view.h"
#include "messaging/message_hub.h"

namespace qel::shell {

// The settings window's mouse options, kept until the mouse worker sends them.
struct MouseOptionChanges {
  bool powerSaving = false, sleepTime = false, straightLineRipple = false, liftOff = false, powerDown = false;
  std::int64_t powerSavingValue = 0, sleepTimeValue = 0, straightLineValue = 0, rippleValue = 0, liftOffValue = 0,
               powerDownValue = 0;
};

class ApplyRequests {
 public:
  ApplyRequests(const DeviceSelection& selection, StatusPolls& polls, ShellView& view);

  // wParam: the keyboard's command class or the mouse's kind; lParam: the profile.
  void keyboardApply(std::int64_t wParam, std::int64_t lParam);
  void mouseApply(std::int64_t wParam, std::int64_t lParam);
  // msg::kKeyboardSleepTime: the minutes, then a sleep-time write.
  void keyboardSleepTime(std::int64_t minutes);
  // msg::kPowerSaving ... msg::kPowerDownTime: kept, then a power write to the mouse
  // page's profile.
  void mouseOption(const WindowMessage& message);

  const MouseOptionChanges& mouseOptionChanges() const { return mouseOptions_; }
  MouseOptionChanges takeMouseOptionChanges();
  int keyboardSleepValue() const { return keyboardSleepValue_; }
  std::pair<std::int64_t, std::int64_t> keyboardRequest() const { return keyboard_; }
  std::pair<std::int64_t, std::int64_t> mouseRequest() const { return mouse_; }

 private:
  const DeviceSelection& selection_;
  StatusPolls& polls_;
  ShellView& view_;
  std::pair<std::int64_t, std::int64_t> keyboard_{0, 0};
  std::pair<std::int64_t, std::int64_t> mouse_{0, 0};
  int keyboardSleepValue_ = 0;
  MouseOptionChanges mouseOptions_;
};

}  // namespace qel::shell
