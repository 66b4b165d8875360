#pragma once
// The message hub on the Qt event loop. Windows attach on the UI thread and get an
// id; workers post or send by that id from any thread. Everything a worker hands
// over travels in the hub's own queue under its own lock, and a UiThreadQueue wakes
// the UI thread for each envelope: the hand-over is then visible to thread checkers
// even though the toolkit's internals are not.
//
// Lifetime: create the hub on the UI thread after the application object and keep
// it until every window has gone; call shutdown() before joining worker threads,
// so that a worker blocked in send() is released instead of deadlocking the join.

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "messaging/message_hub.h"

class QTimer;

namespace qel::ui {

class UiThreadQueue;

class QtMessageHub final : public MessageHub {
 public:
  QtMessageHub();
  ~QtMessageHub() override;
  QtMessageHub(const QtMessageHub&) = delete;
  QtMessageHub& operator=(const QtMessageHub&) = delete;

  // UI thread only. The handler must detach before it is destroyed.
  WindowId attach(MessageHandler& handler);
  // UI thread only. Stops the window's timers; its queued messages are dropped
  // when they come up, and a sender waiting on one of them gets nullopt.
  void detach(WindowId window);

  // Refuses every later message and releases every waiting sender. Any thread.
  void shutdown();

  bool post(WindowId target, WindowMessage message) override;
  std::optional<std::int64_t> send(WindowId target, WindowMessage message) override;
  bool startTimer(WindowId target, int timerId, std::chrono::milliseconds interval) override;
  bool stopTimer(WindowId target, int timerId) override;

  // Waits until at least `count` messages or timer changes wait for the UI thread;
  // false when the timeout passes first. For tests and diagnostics; any thread.
  bool waitForPending(std::size_t count, std::chrono::milliseconds timeout) const;

  // UI thread only.
  bool isTimerActive(WindowId target, int timerId) const;
  bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }

 private:
  // What a waiting sender waits on; completed exactly once.
  struct Reply {
    std::mutex mutex;
    std::condition_variable done;
    bool completed = false;
    std::optional<std::int64_t> result;
    void complete(std::optional<std::int64_t> value);
    std::optional<std::int64_t> wait();
  };
  enum class Action { message, startTimer, stopTimer };
  struct Envelope {
    Action action = Action::message;
    WindowId target = kNoWindow;
    WindowMessage message;
    int timerId = 0;
    std::chrono::milliseconds interval{0};
    std::shared_ptr<Reply> reply;  // set for send()
  };
  using TimerKey = std::pair<WindowId, int>;

  bool accepts(WindowId target, int messageId, const char* what) const;  // under mutex_
  bool enqueue(Envelope envelope);
  void dispatchOne();
  MessageHandler* handlerFor(WindowId window) const;
  void startTimerHere(WindowId target, int timerId, std::chrono::milliseconds interval);
  void stopTimerHere(WindowId target, int timerId);

  const std::thread::id uiThread_;
  std::unique_ptr<UiThreadQueue> wakeUps_;              // one wake-up per queued envelope
  std::map<TimerKey, std::unique_ptr<QTimer>> timers_;  // UI thread only

  mutable std::mutex mutex_;
  mutable std::condition_variable queueGrew_;
  bool closed_ = false;
  WindowId lastId_ = kNoWindow;
  std::unordered_map<WindowId, MessageHandler*> handlers_;  // not owned
  std::deque<Envelope> queue_;
};

}  // namespace qel::ui
