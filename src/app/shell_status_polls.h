#pragma once
// The status polls of the selected keyboard and the first present mouse, their two
// timers, the busy flags a poll and a write share, and the connection display that
// follows the keyboard's answers. The UI thread claims the device and hands the read
// to the poll worker; the answer comes back through the hub and is shown here. The
// busy flags are atomic because apply workers end on their own threads.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/shell_device_selection.h"
#include "app/shell_view.h"
#include "app/status_poll_worker.h"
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
  // lParam 1 hands the status byte to the page. Asked while a poll of the kind is
  // out, the poll runs once more after its answer.
  void keyboardPoll(std::int64_t changed, std::int64_t lParam);
  void mousePoll(std::int64_t changed, std::int64_t lParam);
  // msg::kStatusAnswer: the worker's read, shown as a poll on the UI thread would have.
  void answer(const StatusPollAnswer& answer);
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
  // A write (not a poll) holds the keyboard.
  bool keyboardWriting() const { return keyboardBusy_ && !keyboard_.out; }
  // A poll of the kind waits for its answer (UI thread).
  bool pollOut(device::DeviceKind kind) const { return slot(kind).out; }
  bool pollsOut() const { return keyboard_.out || mouse_.out; }
  // Runs once the answer of the poll that is out has been shown (UI thread): a write
  // asked for meanwhile waits for the device rather than be lost.
  void afterPoll(device::DeviceKind kind, std::function<void()> work);
  // An apply run ended (any thread): the device is free and its poll runs again.
  void keyboardApplyFinished();
  void mouseApplyFinished();
  // The program is closing: the read under way ends, nothing more is read.
  void stopWorker() { worker_.reset(); }

  int lastOnline() const { return lastOnline_; }
  // A keyboard status reply that came another way (the Bluetooth bridge): its battery
  // byte's charging flag counts for the display like a poll's.
  void keyboardReplied(int batteryByte);

 private:
  // What the UI thread keeps of one kind's polls.
  struct Slot {
    bool out = false;                                            // a read is with the worker
    std::optional<std::pair<std::int64_t, std::int64_t>> again;  // asked for meanwhile: changed, lParam
    std::vector<std::function<void()>> afterAnswer;
    bool silent = false;  // the last poll got no answer; the card says so
  };
  Slot& slot(device::DeviceKind kind) { return kind == device::DeviceKind::Keyboard ? keyboard_ : mouse_; }
  const Slot& slot(device::DeviceKind kind) const { return kind == device::DeviceKind::Keyboard ? keyboard_ : mouse_; }
  // Hands the read to the worker; false when there is no session to read from.
  bool submit(const StatusPollRequest& request);
  void keyboardAnswer(const StatusPollAnswer& answer);
  void mouseAnswer(const StatusPollAnswer& answer);
  // The kind's device is free again: what waited for the answer runs now.
  void release(device::DeviceKind kind);
  void showSilence();
  // The selected keyboard's online state and charging mark, by the one rule (linkShown).
  LinkShown keyboardLink() const;

  DeviceSelection& selection_;
  MessageHub& hub_;
  ShellView& view_;
  WindowId window_ = kNoWindow;
  std::atomic<bool> keyboardBusy_{false};
  std::atomic<bool> mouseBusy_{false};
  int lastOnline_ = 0;
  int keyboardBattery_ = 0;     // the selected keyboard's last battery byte
  bool shownCharging_ = false;  // the charging mark as last shown
  std::set<int> timers_;        // status timers that run
  Slot keyboard_;
  Slot mouse_;
  std::unique_ptr<StatusPollWorker> worker_;  // made with the first read
};

}  // namespace qel::shell
