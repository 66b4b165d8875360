#include "app/shell_status_polls.h"

#include "app/device_session.h"
#include "device/command_record.h"

namespace qel::shell {

StatusPolls::StatusPolls(DeviceSelection& selection, MessageHub& hub, ShellView& view)
    : selection_(selection), hub_(hub), view_(view) {}

void StatusPolls::start() {
  if (!selection_.bluetoothMode()) {
    keyboardPoll(0, 1);
    startTimer(timer::kKeyboardStatus);
  }
  // The mouse page keeps the mouse's poll going; until it is open the window starts it
  // for a present mouse, so the home page shows the mouse's state too.
  selection_.followEntries();
  followMouse();
}

void StatusPolls::showCard() {
  if (selection_.mouseShown()) {
    mousePoll(0, 0);
  } else {
    keyboardPoll(1, 0);
  }
}

void StatusPolls::followMouse() {
  if (!selection_.session() || selection_.bluetoothMode()) return;
  if (!selection_.mouseInUse()) {
    stopTimer(timer::kMouseStatus);
    return;
  }
  if (timerRunning(timer::kMouseStatus)) return;
  mousePoll(0, 1);
  startTimer(timer::kMouseStatus);
}

void StatusPolls::keyboardPoll(std::int64_t changed, std::int64_t lParam) {
  if (!claimKeyboard()) return;
  DeviceSession* session = selection_.session();
  auto& state = selection_.linkState();
  int online = state.online;
  if (session && state.bluetoothMode != 0) {
    // The answer comes back as a Bluetooth device response.
    auto& record = session->link().commandRecord(device::DeviceKind::Keyboard);
    record.clear();
    record.operation = device::op::kStatus;
    session->link().DeviceRead(device::DeviceKind::Keyboard);
  } else if (session) {
    auto& record = session->link().commandRecord(device::DeviceKind::Keyboard);
    record.clear();
    record.operation = device::op::kStatus;
    if (session->link().DeviceRead(device::DeviceKind::Keyboard)) {
      const StatusReading reading =
          decodeKeyboardStatus(selection_.selectedEntry(), record.triple.f1, record.triple.f2);
      online = reading.online;
      state.online = online;
      if (!selection_.mouseShown()) {
        view_.showKeyboardBattery(reading.percent, reading.low);
        view_.showInCharge(online != 0 && reading.charging);
      }
      if (online && lParam == 1) view_.keyboardStatusByte(record.triple.f3);
    } else if (selection_.selectedEntry() == 2 && lParam == 1) {
      online = 0;
      state.online = 0;
    }
  }
  if (online != lastOnline_ || changed != 0) refreshConnection();
  lastOnline_ = online;
  keyboardBusy_ = false;
}

void StatusPolls::mousePoll(std::int64_t /*changed*/, std::int64_t lParam) {
  if (!claimMouse()) return;
  DeviceSession* session = selection_.session();
  if (session && selection_.linkState().bluetoothMode == 0) {
    const auto mouse = selection_.mouseInUse();
    auto& record = session->link().commandRecord(device::DeviceKind::Mouse);
    record.clear();
    record.operation = device::op::kStatus;
    if (mouse && session->link().DeviceRead(device::DeviceKind::Mouse)) {
      const bool cable = session->entries()[*mouse].isUsb != 0;
      const StatusReading reading = decodeMouseStatus(cable, record.triple.f1, record.triple.f2);
      view_.showMouseStatus({*mouse, mouseConnectionImage(cable, reading.online), reading, selection_.mouseShown()});
      if (reading.online && lParam == 1) view_.mouseStatusByte(record.triple.f3);
      mouseBusy_ = false;
      return;
    }
  }
  // The mouse page is open for a mouse that does not answer: the card says so rather
  // than keep the last device it showed.
  if (selection_.mouseShown()) view_.showConnection({image::kReceiverLost, false, false, std::nullopt, true});
  mouseBusy_ = false;
}

void StatusPolls::refreshConnection() {
  ConnectionDisplay display =
      connectionDisplay(selection_.selectedEntry(), selection_.bluetoothMode(), selection_.online());
  display.linked = selection_.online() != 0 || selection_.bluetoothMode();
  display.statusCard = !selection_.mouseShown();
  if (selection_.deviceInUse()) display.homeEntry = static_cast<std::size_t>(selection_.selectedEntry() - 1);
  view_.showConnection(display);
}

void StatusPolls::reselect() {
  const bool changed = selection_.select();
  keyboardPoll(changed ? 1 : 0, 1);
}

void StatusPolls::handleTimer(int timerId) {
  if (timerId == timer::kMouseStatus) mousePoll(0, 0);
  if (timerId == timer::kKeyboardStatus) keyboardPoll(0, 0);
}

void StatusPolls::startTimer(int timerId) {
  if (timers_.count(timerId)) return;
  if (hub_.startTimer(window_, timerId, timer::kStatusInterval)) timers_.insert(timerId);
}

void StatusPolls::stopTimer(int timerId) {
  hub_.stopTimer(window_, timerId);
  timers_.erase(timerId);
}

void StatusPolls::pauseTimer(int timerId) {
  if (!selection_.bluetoothMode()) stopTimer(timerId);
}

void StatusPolls::keyboardApplyFinished() {
  keyboardBusy_ = false;
  if (!selection_.bluetoothMode()) hub_.startTimer(window_, timer::kKeyboardStatus, timer::kStatusInterval);
}

void StatusPolls::mouseApplyFinished() {
  mouseBusy_ = false;
  if (!selection_.bluetoothMode()) hub_.startTimer(window_, timer::kMouseStatus, timer::kStatusInterval);
}

}  // namespace qel::shell
