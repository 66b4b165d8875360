#pragma once
// One input-reading thread per present catalogue entry. Each thread reads input
// reports from its entry's read handle and hands every report to the callback
// (on the reader thread); it ends once its entry is no longer present. Closing
// the read handle makes a blocked read return, so removal ends the thread within
// one read.
//
// The threads never look at the catalogue: each has its own copy of its entry's
// presence and read handle, which update() refreshes (wire it to
// FindDev::setPresenceListener) and startMissing() refreshes for all entries.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "knowledge/device_entry.h"

namespace qel::device {

class ReaderThreads {
 public:
  using InputCallback = std::function<void(std::size_t entryIndex, std::span<const std::uint8_t> report)>;

  static constexpr std::size_t kReadBufferSize = 256;

  // pause: the rest after every read.
  explicit ReaderThreads(InputCallback callback, std::chrono::milliseconds pause = std::chrono::milliseconds{2});
  // Ends every thread: marks every entry absent for its reader, closes the read
  // handles the readers hold (so blocked reads return) and joins.
  ~ReaderThreads();
  ReaderThreads(const ReaderThreads&) = delete;
  ReaderThreads& operator=(const ReaderThreads&) = delete;

  // The entry at index changed (UI thread).
  void update(std::size_t index, const DeviceEntry& entry);
  // Refreshes every entry and starts a reader for each present entry that has none
  // running. Returns the number of readers started.
  std::size_t startMissing(std::span<const DeviceEntry> entries);

  bool running(std::size_t index) const;
  // Waits until the reader of the entry has ended; false when it still runs after the timeout.
  bool waitEnded(std::size_t index, std::chrono::milliseconds timeout) const;

 private:
  struct Slot;

  Slot& slotAt(std::size_t index);
  void run(std::size_t index, Slot& slot);

  InputCallback callback_;
  std::chrono::milliseconds pause_;
  std::vector<std::unique_ptr<Slot>> slots_;
};

}  // namespace qel::device
