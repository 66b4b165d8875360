/*
 * A bounded, closable queue of device events, a locked map from button numbers to functions, and
 * the routine that turns one event into a window message. Reader threads push events, and the
 * dispatcher thread blocks in take() until one arrives or the queue closes. dispatchDeviceEvent
 * then reads the button map to choose the message. Both classes guard all their state with their
 * own mutex, so their calls may come from different threads.
 */
#include "app/shell_device_events.h"

#include <string>

#include "messaging/messages.h"
#include "platform/debug_log.h"

namespace qel::shell {

bool DeviceEventQueue::push(const DeviceEvent& event) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    if (events_.size() >= kCapacity) {
      debugLog("device event queue full: dropped event of kind " + std::to_string(event.kind) + " from entry " +
               std::to_string(event.deviceIndex));
      return false;
    }
    events_.push_back(event);
  }
  // The lock is already released here, so the woken taker does not block again on the mutex.
  arrived_.notify_one();
  return true;
}

std::optional<DeviceEvent> DeviceEventQueue::take() {
  std::unique_lock lock(mutex_);
  // The predicate guards against spurious wakeups, and a closed queue returns nullopt even to a
  // taker that was waiting.
  arrived_.wait(lock, [this] { return closed_ || !events_.empty(); });
  if (closed_) return std::nullopt;
  DeviceEvent event = events_.front();
  events_.pop_front();
  return event;
}

void DeviceEventQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // Events still queued are discarded, not delivered.
    events_.clear();
  }
  arrived_.notify_all();
}

std::size_t DeviceEventQueue::size() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

bool ButtonMap::set(int buttonNumber, ButtonFunction function) {
  if (buttonNumber < 1 || buttonNumber > 16) return false;
  std::lock_guard lock(mutex_);
  functions_[buttonNumber] = function;
  return true;
}

void ButtonMap::clear() {
  std::lock_guard lock(mutex_);
  functions_.clear();
}

std::optional<ButtonFunction> ButtonMap::find(int buttonNumber) const {
  std::lock_guard lock(mutex_);
  const auto it = functions_.find(buttonNumber);
  if (it == functions_.end()) return std::nullopt;
  return it->second;
}

std::optional<DispatchedMessage> dispatchDeviceEvent(const DeviceEvent& event, int deviceType,
                                                     const ButtonMap& buttons) {
  const std::int64_t index = event.deviceIndex;
  if (deviceType == 1) {
    if (event.value > 15 || event.value < 0) return std::nullopt;
    // The event's value is a 0-based button index, while the map is keyed from 1, so value 0 looks
    // up button 1.
    const auto function = buttons.find(event.value + 1);
    if (!function) return std::nullopt;
    // The function's group fills the bits above the low byte: group 2 with value2 1 gives wParam 2
    // * 256 + 1 = 513.
    const std::int64_t group = static_cast<std::int64_t>(function->group) * 256;
    switch (event.kind) {
      case 1:
        // A kind-1 event with value2 0 is dropped, and the report processor queues 0 when a button
        // is released.
        if (event.value2 == 0) return std::nullopt;
        return DispatchedMessage{msg::kMouseDpiEvent, event.value2 + group, index, false};
      case 2:
        return DispatchedMessage{msg::kDeviceEvent2, event.value2 + group, index, false};
      case 3:
        // Bit 0x40 of value2 is cleared before the group is added: value2 0x41 with group 1 gives
        // 256 + 1 = 257.
        return DispatchedMessage{msg::kDeviceEvent3, group + (event.value2 & ~0x40), index, true};
      case 4:
        return DispatchedMessage{msg::kDeviceEvent4, event.value2 + group, index, true};
      default:
        return std::nullopt;
    }
  }
  if (deviceType == 2) {
    if (event.kind == 2) return DispatchedMessage{msg::kDeviceEvent2, event.value2, index, false};
    if (event.kind == 3) return DispatchedMessage{msg::kDeviceEvent3, event.value2, index, true};
  }
  return std::nullopt;
}

}  // namespace qel::shell
