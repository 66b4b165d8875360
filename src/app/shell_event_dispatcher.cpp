/*
 * Runs one thread that drains the device event queue. The thread turns each event into a window
 * message using the catalogue's device type and the button map, then hands the message to the hub.
 * Only closing the queue ends the thread's loop.
 */
#include "app/shell_event_dispatcher.h"

namespace qel::shell {

EventDispatcher::EventDispatcher(DeviceEventQueue& queue, MessageHub& hub, WindowId target,
                                 DeviceTypeLookup deviceTypeOf, const ButtonMap& buttons)
    : queue_(queue), hub_(hub), target_(target), deviceTypeOf_(std::move(deviceTypeOf)), buttons_(buttons) {}

EventDispatcher::~EventDispatcher() { stop(); }

void EventDispatcher::start() {
  // A second start() is ignored while the thread runs; after stop() the queue stays closed, so a
  // new thread would end at once.
  if (thread_.joinable()) return;
  thread_ = std::thread([this] { run(); });
}

void EventDispatcher::stop() {
  queue_.close();
  if (thread_.joinable()) thread_.join();
}

void EventDispatcher::run() {
  while (auto event = queue_.take()) {
    const auto message = dispatchDeviceEvent(*event, deviceTypeOf_(event->deviceIndex), buttons_);
    if (!message) continue;
    WindowMessage out{message->id, message->wParam, message->lParam, {}};
    if (message->send) {
      hub_.send(target_, std::move(out));
    } else {
      hub_.post(target_, std::move(out));
    }
  }
}

}  // namespace qel::shell
