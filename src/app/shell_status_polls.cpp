#include "app/shell_status_polls.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/device_session.h"
#include "platform/debug_log.h"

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
  if (keyboard_.out) {
    const auto before = keyboard_.again.value_or(std::pair<std::int64_t, std::int64_t>{0, 0});
    keyboard_.again = {std::max(changed, before.first), std::max(lParam, before.second)};
    return;
  }
  if (!claimKeyboard()) return;
  const auto& state = selection_.linkState();
  if (submit({device::DeviceKind::Keyboard, changed, lParam, selection_.selectedEntry(), state.bluetoothMode != 0})) {
    return;
  }
  // No session: nothing to read, only the display follows the link state.
  const int online = state.online;
  if (online != lastOnline_ || changed != 0) refreshConnection();
  lastOnline_ = online;
  keyboardBusy_ = false;
}

void StatusPolls::mousePoll(std::int64_t changed, std::int64_t lParam) {
  if (mouse_.out) {
    const auto before = mouse_.again.value_or(std::pair<std::int64_t, std::int64_t>{0, 0});
    mouse_.again = {std::max(changed, before.first), std::max(lParam, before.second)};
    return;
  }
  if (!claimMouse()) return;
  if (selection_.session() && selection_.linkState().bluetoothMode == 0) {
    const auto mouse = selection_.mouseInUse();
    if (mouse && submit({device::DeviceKind::Mouse, changed, lParam, static_cast<int>(*mouse), false})) return;
  }
  // The mouse page is open for a mouse that does not answer: the card says so rather
  // than keep the last device it showed.
  if (selection_.mouseShown()) view_.showConnection({image::kReceiverLost, false, false, std::nullopt, true});
  mouseBusy_ = false;
}

bool StatusPolls::submit(const StatusPollRequest& request) {
  DeviceSession* session = selection_.session();
  if (!session) return false;
  if (!worker_) worker_ = std::make_unique<StatusPollWorker>(session->link(), hub_, window_);
  slot(request.kind).out = true;
  worker_->submit(request);
  return true;
}

void StatusPolls::answer(const StatusPollAnswer& answer) {
  if (!slot(answer.request.kind).out) {
    debugLog("status poll: an answer of kind " + std::to_string(device::deviceTypeOf(answer.request.kind)) +
             " came with no poll out");
    return;
  }
  if (answer.request.kind == device::DeviceKind::Keyboard) {
    keyboardAnswer(answer);
  } else {
    mouseAnswer(answer);
  }
}

void StatusPolls::keyboardAnswer(const StatusPollAnswer& answer) {
  const StatusPollRequest& request = answer.request;
  keyboard_.out = false;
  if (request.entry != selection_.selectedEntry()) {
    // Another device was selected while the read was out: it gets a poll of its own.
    if (!keyboard_.again) keyboard_.again = {1, request.lParam};
    release(device::DeviceKind::Keyboard);
    return;
  }
  auto& state = selection_.linkState();
  int online = state.online;
  const bool wasSilent = keyboard_.silent;
  if (request.bluetooth) {
    // The answer comes back as a Bluetooth device response.
  } else if (answer.answered) {
    keyboard_.silent = false;
    const StatusReading reading =
        decodeStatus(keyboardLinkKind(request.entry, false), answer.statusByte, answer.batteryByte);
    online = reading.online;
    state.online = online;
    keyboardBattery_ = answer.batteryByte;
    if (!selection_.mouseShown()) view_.showKeyboardBattery(reading.percent, reading.low);
    if (online && request.lParam == 1) view_.keyboardStatusByte(answer.extraByte);
  } else {
    keyboard_.silent = selection_.deviceInUse();
    if (request.entry == 2 && request.lParam == 1) {
      online = 0;
      state.online = 0;
    }
  }
  if (online != lastOnline_ || request.changed != 0 || wasSilent != keyboard_.silent ||
      keyboardLink().charging != shownCharging_) {
    refreshConnection();
  }
  lastOnline_ = online;
  release(device::DeviceKind::Keyboard);
}

void StatusPolls::mouseAnswer(const StatusPollAnswer& answer) {
  const StatusPollRequest& request = answer.request;
  mouse_.out = false;
  const auto mouse = selection_.mouseInUse();
  // The mouse went (or another took its place) while the read was out.
  if (!mouse || static_cast<int>(*mouse) != request.entry) {
    release(device::DeviceKind::Mouse);
    return;
  }
  mouse_.silent = !answer.answered;
  if (answer.answered) {
    const LinkKind kind = usbLinkKind(selection_.session()->entries()[*mouse].isUsb != 0);
    const StatusReading reading = decodeStatus(kind, answer.statusByte, answer.batteryByte);
    view_.showMouseStatus({*mouse, linkImage(kind, reading.online != 0), reading, selection_.mouseShown()});
    if (reading.online && request.lParam == 1) view_.mouseStatusByte(answer.extraByte);
  } else if (selection_.mouseShown()) {
    view_.showConnection({image::kReceiverLost, false, false, std::nullopt, true});
    view_.showNotResponding(Page::Mouse);
  }
  release(device::DeviceKind::Mouse);
}

void StatusPolls::release(device::DeviceKind kind) {
  Slot& polls = slot(kind);
  (kind == device::DeviceKind::Keyboard ? keyboardBusy_ : mouseBusy_) = false;
  // Writes first: they were asked for by the user, the poll only by a timer or a page.
  for (auto& work : std::exchange(polls.afterAnswer, {})) work();
  if (const auto again = std::exchange(polls.again, std::nullopt)) {
    if (kind == device::DeviceKind::Keyboard) {
      keyboardPoll(again->first, again->second);
    } else {
      mousePoll(again->first, again->second);
    }
  }
}

void StatusPolls::afterPoll(device::DeviceKind kind, std::function<void()> work) {
  if (!slot(kind).out) {
    work();
    return;
  }
  slot(kind).afterAnswer.push_back(std::move(work));
}

LinkShown StatusPolls::keyboardLink() const {
  // With no keyboard in use nothing is online, whatever the last reply said.
  if (!selection_.deviceInUse() && !selection_.bluetoothMode()) return {};
  return linkShown(keyboardLinkKind(selection_.selectedEntry(), selection_.bluetoothMode()), selection_.online(),
                   keyboardBattery_);
}

void StatusPolls::keyboardReplied(int batteryByte) { keyboardBattery_ = batteryByte; }

void StatusPolls::refreshConnection() {
  const LinkShown shown = keyboardLink();
  shownCharging_ = shown.charging;
  ConnectionDisplay display =
      connectionDisplay(keyboardLinkKind(selection_.selectedEntry(), selection_.bluetoothMode()), shown);
  display.statusCard = !selection_.mouseShown();
  if (selection_.deviceInUse()) display.homeEntry = static_cast<std::size_t>(selection_.selectedEntry() - 1);
  view_.showConnection(display);
  // The link text would say the keyboard is there; the last poll says it is silent.
  if (keyboard_.silent && display.statusCard) view_.showNotResponding(Page::Keyboard);
}

void StatusPolls::reselect() {
  const bool changed = selection_.select();
  // Another keyboard's charging flag is not known until it answers.
  if (changed) keyboardBattery_ = 0;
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
