#pragma once
// The status polls of the selected keyboard and the first present mouse, their two
// timers, the busy flags a poll and a write share, and the connection display that
// follows the keyboard's answers. Polls run on the UI thread; the busy flags are
// atomic because apply workers end on their own threads.

#include <atomic>
#include <cstdint>
#include <set>

#include "app/shell_device_selection.h"
#include "app/shell_view.h"
#include "messaging/message_hub.h"

namespace qel::shell {

class StatusPolls {
 public:
  StatusPolls(DeviceSelection& selection, MessageHub& hub, ShellView& view);

  void setWindow(WindowId window) { window_ = window; }
  // "windowinit": the first keyboard poll with its timer (not over Bluetooth, where
  // the bridge reports), and the mouse's for a present mouse until its page runs it.
  void start();

  // msg::kKeyboardPoll / msg::kMousePoll: changed 1 refreshes the connection display;
  // lParam 1 hands the status byte to the page.
  void keyboardPoll(std::int64_t changed, std::int64_t lParam);
  void mousePoll(std::int64_t changed, std::int64_t lParam);
  void refreshConnection();
  // The arrival or removal of a device has settled: selects again and polls.
  void reselect();
  // A mouse that came after start-up is polled like one found at start; the poll of
  // a mouse that went stops.
  void followMouse();
  // A device page opened: the status card shows its device from now on.
  void showCard();

  void handleTimer(int timerId);
  void startTimer(int timerId);
  void stopTimer(int timerId);
  // Over Bluetooth no poll runs, so there is no timer to stop.
  void pauseTimer(int timerId);
  bool timerRunning(int timerId) const { return timers_.count(timerId) != 0; }

  // A poll or a write holds the device: claim() is false while it is held.
  bool claimKeyboard() { return !keyboardBusy_.exchange(true); }
  bool claimMouse() { return !mouseBusy_.exchange(true); }
  bool keyboardBusy() const { return keyboardBusy_; }
  bool mouseBusy() const { return mouseBusy_; }
  // An apply run ended (any thread): the device is free and its poll runs again.
  void keyboardApplyFinished();
  void mouseApplyFinished();

  int lastOnline() const { return lastOnline_; }

 private:
  DeviceSelection& selection_;
  MessageHub& hub_;
  ShellView& view_;
  WindowId window_ = kNoWindow;
  std::atomic<bool> keyboardBusy_{false};
  std::atomic<bool> mouseBusy_{false};
  int lastOnline_ = 0;
  std::set<int> timers_;  // status timers that run
};

}  // namespace qel::shell
