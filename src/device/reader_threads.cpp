/*
 * Keeps one slot per catalogue index. update() copies an entry's presence, read handle and clamped
 * report length into its slot. startMissing() launches run() for present slots not yet running,
 * and run() reads and calls the callback until presence drops, then clears running and wakes
 * waitEnded(). Slots are heap-allocated and never removed, so the reference each thread holds
 * stays valid while the vector grows.
 */
#include "device/reader_threads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "device/hid.h"

namespace qel::device {

struct ReaderThreads::Slot {
  std::atomic<bool> present{false};
  mutable std::mutex mutex;
  mutable std::condition_variable endedCondition;
  std::shared_ptr<hid::Handle> readHandle;  // guarded by mutex
  std::size_t readLength = 0;               // guarded by mutex
  bool running = false;                     // guarded by mutex
  std::thread thread;                       // touched by the owning (UI) thread only
};

ReaderThreads::ReaderThreads(InputCallback callback, std::chrono::milliseconds pause)
    : callback_(std::move(callback)), pause_(pause) {}

ReaderThreads::~ReaderThreads() {
  // Every slot is stopped and its handle closed before any join, so the threads wind down together
  // instead of one after another.
  for (auto& slot : slots_) {
    slot->present = false;
    std::shared_ptr<hid::Handle> handle;
    {
      std::lock_guard lock(slot->mutex);
      handle = std::move(slot->readHandle);
    }
    if (handle) handle->close();
  }
  for (auto& slot : slots_) {
    if (slot->thread.joinable()) slot->thread.join();
  }
}

ReaderThreads::Slot& ReaderThreads::slotAt(std::size_t index) {
  while (slots_.size() <= index) slots_.push_back(std::make_unique<Slot>());
  return *slots_[index];
}

void ReaderThreads::update(std::size_t index, const DeviceEntry& entry) {
  Slot& slot = slotAt(index);
  {
    std::lock_guard lock(slot.mutex);
    slot.readHandle = entry.present ? entry.readHandle : nullptr;
    // A length the device does not state reads a whole buffer; a longer one is cut to it.
    const std::size_t length = entry.inputCaps.inputReportLength;
    // Example: a stated length of 0 reads 256 bytes, 64 reads 64, and 300 is cut to 256.
    slot.readLength = length == 0 ? kReadBufferSize : std::min(length, kReadBufferSize);
  }
  slot.present = entry.present != 0;
}

std::size_t ReaderThreads::startMissing(std::span<const DeviceEntry> entries) {
  std::size_t started = 0;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    update(index, entries[index]);
    Slot& slot = *slots_[index];
    if (!slot.present) continue;
    {
      std::lock_guard lock(slot.mutex);
      // The running flag is claimed under the lock, so a slot never gets a second thread while one
      // is alive.
      if (slot.running) continue;
      slot.running = true;
    }
    // A thread that has already ended but was never joined is joined before its std::thread is
    // reassigned, since assigning over a joinable thread terminates the program.
    if (slot.thread.joinable()) slot.thread.join();
    slot.thread = std::thread([this, index, &slot] { run(index, slot); });
    ++started;
  }
  return started;
}

bool ReaderThreads::running(std::size_t index) const {
  if (index >= slots_.size()) return false;
  std::lock_guard lock(slots_[index]->mutex);
  return slots_[index]->running;
}

bool ReaderThreads::waitEnded(std::size_t index, std::chrono::milliseconds timeout) const {
  if (index >= slots_.size()) return true;
  const Slot& slot = *slots_[index];
  std::unique_lock lock(slot.mutex);
  return slot.endedCondition.wait_for(lock, timeout, [&] { return !slot.running; });
}

void ReaderThreads::run(std::size_t index, Slot& slot) {
  std::array<std::uint8_t, kReadBufferSize> buffer{};
  while (slot.present) {
    std::shared_ptr<hid::Handle> handle;
    std::size_t length = 0;
    {
      std::lock_guard lock(slot.mutex);
      handle = slot.readHandle;
      length = slot.readLength;
    }
    if (handle) {
      const int got = handle->read(std::span(buffer.data(), length));
      if (got > 0 && callback_) {
        // The count is capped at the requested length, and nothing is delivered for zero or
        // negative results; the span points into this thread's buffer and is overwritten by the
        // next read.
        callback_(index, std::span<const std::uint8_t>(buffer.data(), std::min(static_cast<std::size_t>(got), length)));
      }
    }
    std::this_thread::sleep_for(pause_);
  }
  std::lock_guard lock(slot.mutex);
  slot.running = false;
  slot.endedCondition.notify_all();
}

}  // namespace qel::device
