#pragma once
// Device events: what the reader threads queue (mouse buttons, the keyboard's scroll
// knob) and the event dispatcher turns into the main window's messages 2031, 2032,
// 2040 and 2041.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

namespace qel::shell {

struct DeviceEvent {
  std::int32_t deviceIndex = 0;  // catalogue position
  std::int32_t kind = 0;         // 1-4
  std::int32_t value = 0;        // button or key number, or -1
  std::int32_t value2 = 0;
  friend bool operator==(const DeviceEvent&, const DeviceEvent&) = default;
};

// First in, first out, for the reader threads (push) and the dispatcher (take).
// A full queue refuses the newest event rather than growing without end.
class DeviceEventQueue {
 public:
  static constexpr std::size_t kCapacity = 99;

  // False (with a debug line) when the queue is full or closed.
  bool push(const DeviceEvent& event);
  // Waits for the next event; nullopt once the queue is closed.
  std::optional<DeviceEvent> take();
  // Wakes every taker for good; later pushes are refused.
  void close();
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<DeviceEvent> events_;
  bool closed_ = false;
};

// What the mouse page assigned to a button: its function group, and the kind of
// device event a change of the button's state queues (0: none).
struct ButtonFunction {
  int group = 0;
  int eventKind = 0;
};

// Button number (1-16) -> function. Written by the mouse page on the UI thread, read
// by the reader threads and the dispatcher.
class ButtonMap {
 public:
  bool set(int buttonNumber, ButtonFunction function);  // false outside 1-16
  void clear();
  std::optional<ButtonFunction> find(int buttonNumber) const;

 private:
  mutable std::mutex mutex_;
  std::map<int, ButtonFunction> functions_;
};

// One message the dispatcher hands to the main window.
struct DispatchedMessage {
  int id = 0;
  std::int64_t wParam = 0;
  std::int64_t lParam = 0;
  bool send = false;  // sent (waits for the window) rather than posted
  friend bool operator==(const DispatchedMessage&, const DispatchedMessage&) = default;
};

// The message for an event from an entry of the device type (1 mouse, 2 keyboard);
// nullopt when the event is dropped.
//
// A keyboard event of kind 3 comes from the scroll knob and carries a step count as
// its value, not an entry number, so it never changes the selected entry.
std::optional<DispatchedMessage> dispatchDeviceEvent(const DeviceEvent& event, int deviceType,
                                                     const ButtonMap& buttons);

}  // namespace qel::shell
