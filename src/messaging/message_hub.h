#pragma once
// The one road from worker threads to the windows: the program's own window
// messages (2025 ... 2074, named in messaging/messages.h) and the window timers.
// Workers never touch a window; they post or send through this interface, which
// the UI layer implements on the UI thread's event loop. Plain C++, so that core code and its tests can use it
// (with a fake) without the UI toolkit.

#include <any>
#include <chrono>
#include <cstdint>
#include <optional>

#include "messaging/messages.h"

namespace qel {

// Names a window that takes messages; 0 names none. Ids are never reused, so a
// message for a window that is gone finds nothing and is dropped.
using WindowId = std::uint32_t;
inline constexpr WindowId kNoWindow = 0;

inline constexpr int kFirstProgramMessage = msg::kPopColorOk;
inline constexpr int kLastProgramMessage = msg::kCloseAction;
constexpr bool isProgramMessage(int id) { return id >= kFirstProgramMessage && id <= kLastProgramMessage; }

struct WindowMessage {
  int id = 0;
  std::int64_t wParam = 0;
  std::int64_t lParam = 0;
  // Texts and records travel here (for example a std::shared_ptr<const std::string>),
  // never as addresses packed into wParam or lParam.
  std::any payload;
};

// What a window implements to take messages and timer ticks; always called on the UI thread.
class MessageHandler {
 public:
  virtual ~MessageHandler() = default;
  virtual std::int64_t handleMessage(const WindowMessage& message) = 0;
  virtual void handleTimer(int timerId) = 0;
};

class MessageHub {
 public:
  virtual ~MessageHub() = default;

  // Queues the message for the window; false when the window is unknown, the id is
  // not a program message, or the hub is shut down. Callable from any thread.
  virtual bool post(WindowId target, WindowMessage message) = 0;

  // Delivers the message and waits until the window has handled it; returns the
  // handler's result, or nullopt when the message was dropped (unknown or vanished
  // window, bad id, hub shut down). On the UI thread the handler runs at once.
  virtual std::optional<std::int64_t> send(WindowId target, WindowMessage message) = 0;

  // Starts the window's timer with this id, or restarts it with the new interval
  // when it runs already; ticks reach MessageHandler::handleTimer. Callable from
  // any thread (from a worker the change takes effect on the UI thread shortly after).
  virtual bool startTimer(WindowId target, int timerId, std::chrono::milliseconds interval) = 0;
  virtual bool stopTimer(WindowId target, int timerId) = 0;
};

}  // namespace qel
