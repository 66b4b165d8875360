/*
 * Owns the input side's shared state and threads, and wires them together. start() copies each
 * catalogue entry's type and USB flag and launches the dispatcher. startReaders() builds the
 * report processor and reader threads once, and stop() tears both down. start() must run before
 * startReaders(), because the processor takes its own copy of the traits that start() filled.
 */
#include "app/shell_device_input.h"

#include "app/device_session.h"
#include "device/reader_threads.h"

namespace qel::shell {

DeviceInput::DeviceInput(MessageHub& hub) : hub_(hub) {}

DeviceInput::~DeviceInput() { stop(); }

void DeviceInput::start(DeviceSession* session, WindowId window) {
  session_ = session;
  window_ = window;
  if (session_) {
    for (const DeviceEntry& entry : session_->entries()) traits_.push_back({entry.devType, entry.isUsb != 0});
  }
  dispatcher_ = std::make_unique<EventDispatcher>(
      queue_, hub_, window_, [this](std::int32_t index) { return deviceTypeOf(index); }, buttons_);
  dispatcher_->start();
}

int DeviceInput::deviceTypeOf(std::int32_t index) const {
  // Positions outside the catalogue map to type 0, and so does every position when there is no
  // session; the dispatcher drops events of type 0.
  if (index < 0 || static_cast<std::size_t>(index) >= traits_.size()) return 0;
  return traits_[static_cast<std::size_t>(index)].devType;
}

void DeviceInput::startReaders(device::LinkState& state) {
  if (!session_) return;
  if (!readers_) {
    processor_ = std::make_unique<InputReportProcessor>(state, queue_, hub_, window_, traits_, knob_, buttons_);
    readers_ = std::make_unique<device::ReaderThreads>(
        [this](std::size_t index, std::span<const std::uint8_t> report) { processor_->process(index, report); });
    // The finder's presence changes are forwarded straight to the readers, on whatever thread the
    // finder reports them.
    session_->finder().setPresenceListener(
        [this](std::size_t index, const DeviceEntry& entry) { readers_->update(index, entry); });
  }
  readers_->startMissing(session_->entries());
}

void DeviceInput::entryChanged(std::size_t index, const DeviceEntry& entry) {
  if (readers_) readers_->update(index, entry);
}

void DeviceInput::stop() {
  readers_.reset();
  if (dispatcher_) dispatcher_->stop();
}

}  // namespace qel::shell
