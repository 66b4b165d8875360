/*
 * Routes write requests for the keyboard and mouse pages. Each apply defers itself while a status
 * poll's read is out and retries through afterPoll. It then claims the device's busy flag, pauses
 * the device's status timer, records the request and asks the view to start the write. The claim
 * is released when the start fails. keyboardSleepTime and mouseOption store their values first and
 * then take the same path. The mouse page later collects the options through
 * takeMouseOptionChanges.
 */
#include "app/shell_apply_requests.h"

#include "keyboard/apply_job.h"
#include "mouse/mouse_commands.h"

namespace qel::shell {

ApplyRequests::ApplyRequests(const DeviceSelection& selection, StatusPolls& polls, ShellView& view)
    : selection_(selection), polls_(polls), view_(view) {}

void ApplyRequests::keyboardApply(std::int64_t wParam, std::int64_t lParam) {
  // Requests made with no device in use are dropped, deferred retries included.
  if (!selection_.deviceInUse()) return;
  if (polls_.pollOut(device::DeviceKind::Keyboard)) {
    // The retry re-enters this method, so every check runs again once the answer has come.
    polls_.afterPoll(device::DeviceKind::Keyboard, [this, wParam, lParam] { keyboardApply(wParam, lParam); });
    return;
  }
  // A keyboard request that cannot claim the flag is dropped and not queued.
  if (!polls_.claimKeyboard()) return;
  keyboard_ = {wParam, lParam};
  polls_.pauseTimer(timer::kKeyboardStatus);
  if (!view_.startKeyboardApply(wParam, lParam)) polls_.keyboardApplyFinished();
}

void ApplyRequests::mouseApply(std::int64_t wParam, std::int64_t lParam) {
  if (!selection_.deviceInUse()) return;
  if (polls_.pollOut(device::DeviceKind::Mouse)) {
    polls_.afterPoll(device::DeviceKind::Mouse, [this, wParam, lParam] { mouseApply(wParam, lParam); });
    return;
  }
  // An edit made while a write runs goes to the page all the same: its session keeps
  // the request for the end of that write.
  const bool claimed = polls_.claimMouse();
  // Recorded even without the claim, so the running session can pick it up when its write ends.
  mouse_ = {wParam, lParam};
  polls_.pauseTimer(timer::kMouseStatus);
  if (const auto mouse = selection_.mouseInUse()) view_.prepareDevicePage(selection_.pageRequest(*mouse));
  // The flag is released only if this call claimed it. Otherwise the write in progress keeps it.
  if (!view_.startMouseApply(wParam, lParam) && claimed) polls_.mouseApplyFinished();
}

void ApplyRequests::keyboardSleepTime(std::int64_t minutes) {
  // Stored before the apply so the page can read it. A dropped apply leaves the value here.
  keyboardSleepValue_ = static_cast<int>(minutes);
  keyboardApply(keyboard::kClassSleepTime, 0);
}

void ApplyRequests::mouseOption(const WindowMessage& message) {
  // Flags accumulate until taken: different options add up, and a repeated option overwrites its
  // value.
  auto& o = mouseOptions_;
  switch (message.id) {
    case msg::kPowerSaving:
      o.powerSaving = true;
      o.powerSavingValue = message.wParam;
      break;
    case msg::kMouseSleepTime:
      o.sleepTime = true;
      o.sleepTimeValue = message.wParam;
      break;
    case msg::kStraightLineRipple:
      o.straightLineRipple = true;
      o.straightLineValue = message.wParam;
      o.rippleValue = message.lParam;
      break;
    case msg::kLiftOff:
      o.liftOff = true;
      o.liftOffValue = message.wParam;
      break;
    case msg::kPowerDownTime:
      o.powerDown = true;
      o.powerDownValue = message.wParam;
      break;
    default:
      // Other ids are neither stored nor trigger a write.
      return;
  }
  mouseApply(device::op::kPower, view_.mouseProfile());
}

// Hands over the collected changes and resets every flag and value to the defaults.
MouseOptionChanges ApplyRequests::takeMouseOptionChanges() { return std::exchange(mouseOptions_, {}); }

}  // namespace qel::shell
