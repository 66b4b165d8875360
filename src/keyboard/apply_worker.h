#pragma once
// The keyboard apply worker: one run at a time on a thread of its own. It owns the
// thread, talks to the main window only through the reporter (message 2059 and the
// status timer), and ends in an explicit result that the page takes on its own
// thread once 2059 with msg::progress::kFinished has arrived.

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "device/device_link.h"
#include "keyboard/apply_job.h"
#include "keyboard/apply_reporter.h"

namespace qel::keyboard {

class KeyboardApplyWorker {
 public:
  KeyboardApplyWorker(device::DeviceLink& link, ApplyReporter reporter);
  // Asks a running run to stop between two commands and waits for it.
  ~KeyboardApplyWorker();
  KeyboardApplyWorker(const KeyboardApplyWorker&) = delete;
  KeyboardApplyWorker& operator=(const KeyboardApplyWorker&) = delete;

  // Starts a run; false (the job is dropped) while one runs.
  bool start(ApplyJob job);
  bool busy() const { return busy_.load(); }
  // Asks a running run to stop between two commands (the program is closing); does not wait.
  void requestStop();

  // The result of the run that ended, once; nullopt while a run is going on or when
  // there is nothing to take.
  std::optional<ApplyResult> takeResult();
  // Waits for the run to end and takes its result (tools and tests).
  std::optional<ApplyResult> wait();

 private:
  device::DeviceLink& link_;
  ApplyReporter reporter_;
  std::atomic<bool> busy_{false};
  std::mutex mutex_;
  std::optional<ApplyResult> result_;  // guarded by mutex_
  std::jthread thread_;
};

}  // namespace qel::keyboard
