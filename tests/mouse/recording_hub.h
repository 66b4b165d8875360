#pragma once
// A message hub that records what workers post and the timers they start, and lets
// a test wait for a message.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "messaging/message_hub.h"

namespace qel::mouse::test {

class RecordingHub final : public MessageHub {
 public:
  struct Timer {
    WindowId window;
    int id;
    std::chrono::milliseconds interval;
  };

  bool post(WindowId target, WindowMessage message) override {
    std::lock_guard lock(mutex_);
    posted_.push_back({target, std::move(message)});
    changed_.notify_all();
    return true;
  }
  std::optional<std::int64_t> send(WindowId target, WindowMessage message) override {
    post(target, std::move(message));
    return 0;
  }
  bool startTimer(WindowId target, int timerId, std::chrono::milliseconds interval) override {
    std::lock_guard lock(mutex_);
    timers_.push_back({target, timerId, interval});
    return true;
  }
  bool stopTimer(WindowId, int) override { return true; }

  std::vector<std::pair<WindowId, WindowMessage>> posted() const {
    std::lock_guard lock(mutex_);
    return posted_;
  }
  std::vector<Timer> timers() const {
    std::lock_guard lock(mutex_);
    return timers_;
  }
  // (id, wParam, lParam) of every posted message, in order.
  std::vector<std::tuple<int, std::int64_t, std::int64_t>> summary() const {
    std::lock_guard lock(mutex_);
    std::vector<std::tuple<int, std::int64_t, std::int64_t>> out;
    for (const auto& [window, message] : posted_) out.emplace_back(message.id, message.wParam, message.lParam);
    return out;
  }
  // Waits until a message with this id and wParam was posted; false after the deadline.
  bool waitFor(int id, std::int64_t wParam, std::chrono::seconds deadline = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] {
      for (const auto& [window, message] : posted_) {
        if (message.id == id && message.wParam == wParam) return true;
      }
      return false;
    });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<WindowId, WindowMessage>> posted_;
  std::vector<Timer> timers_;
};

}  // namespace qel::mouse::test
