#pragma once
// The devices' input side: one reader thread per present entry, the event queue
// they fill, the dispatcher thread that turns its events into the main window's
// messages, and what the pages share with those threads (the mouse's button
// functions, the knob's functions).

#include <cstdint>
#include <memory>
#include <vector>

#include "app/shell_device_events.h"
#include "app/shell_event_dispatcher.h"
#include "app/shell_input_reports.h"
#include "device/link_state.h"
#include "knowledge/device_entry.h"
#include "messaging/message_hub.h"

namespace qel {
class DeviceSession;
namespace device {
class ReaderThreads;
}
}  // namespace qel

namespace qel::shell {

class DeviceInput {
 public:
  explicit DeviceInput(MessageHub& hub);
  // Stops the threads.
  ~DeviceInput();
  DeviceInput(const DeviceInput&) = delete;
  DeviceInput& operator=(const DeviceInput&) = delete;

  // Copies what the threads need of the session's catalogue (null: no devices) and
  // starts the dispatcher for the window.
  void start(DeviceSession* session, WindowId window);
  // A reader for every present entry that has none; the state is the link's.
  void startReaders(device::LinkState& state);
  // An entry's presence changed: its reader starts or ends.
  void entryChanged(std::size_t index, const DeviceEntry& entry);
  // Readers first: they feed the queue the dispatcher drains.
  void stop();

  ButtonMap& buttons() { return buttons_; }
  KnobFunctions& knob() { return knob_; }
  DeviceEventQueue& queue() { return queue_; }

 private:
  int deviceTypeOf(std::int32_t index) const;

  MessageHub& hub_;
  WindowId window_ = kNoWindow;
  DeviceSession* session_ = nullptr;
  ButtonMap buttons_;
  KnobFunctions knob_;
  DeviceEventQueue queue_;
  std::vector<EntryTraits> traits_;  // fixed once the catalogue is loaded
  std::unique_ptr<EventDispatcher> dispatcher_;
  std::unique_ptr<InputReportProcessor> processor_;
  std::unique_ptr<device::ReaderThreads> readers_;
};

}  // namespace qel::shell
