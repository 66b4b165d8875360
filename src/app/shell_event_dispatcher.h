#pragma once
// The event dispatcher thread: takes device events from the queue as they come and
// posts or sends their messages to the main window through the hub. It runs until
// stop(), whatever the number of events waiting.

#include <cstdint>
#include <functional>
#include <thread>

#include "app/shell_device_events.h"
#include "messaging/message_hub.h"

namespace qel::shell {

class EventDispatcher {
 public:
  // deviceTypeOf: the device type (1 mouse, 2 keyboard) of a catalogue position, 0
  // when unknown; called on the dispatcher thread.
  using DeviceTypeLookup = std::function<int(std::int32_t deviceIndex)>;

  EventDispatcher(DeviceEventQueue& queue, MessageHub& hub, WindowId target, DeviceTypeLookup deviceTypeOf,
                  const ButtonMap& buttons);
  // Stops and joins.
  ~EventDispatcher();
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;

  void start();
  // Closes the queue and joins. A send in progress must be able to finish (the
  // window handles it, or the hub is shut down or the window detached first).
  void stop();
  bool running() const { return thread_.joinable(); }

 private:
  void run();

  DeviceEventQueue& queue_;
  MessageHub& hub_;
  WindowId target_;
  DeviceTypeLookup deviceTypeOf_;
  const ButtonMap& buttons_;
  std::thread thread_;
};

}  // namespace qel::shell
