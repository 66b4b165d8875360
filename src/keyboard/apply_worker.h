#pragma once
// The keyboard apply worker: the shared apply worker running the keyboard's run. It
// talks to the main window only through the reporter (message 2059 and the status
// timer); the page takes each result on its own thread once 2059 with
// msg::progress::kFinished has arrived.

#include <optional>

#include "device/apply_worker.h"
#include "device/device_link.h"
#include "keyboard/apply_job.h"
#include "keyboard/apply_reporter.h"

namespace qel::keyboard {

class KeyboardApplyWorker {
 public:
  KeyboardApplyWorker(device::DeviceLink& link, ApplyReporter reporter);

  // Starts a run, or keeps the job for right after the run under way (merged with
  // one already kept there).
  void start(ApplyJob job) { worker_.submit(std::move(job)); }
  bool busy() const { return worker_.busy(); }
  // Asks a running run to stop between two commands (the program is closing); does not wait.
  void requestStop() { worker_.requestStop(); }

  // The oldest result not taken yet; nullopt when there is none.
  std::optional<ApplyResult> takeResult() { return worker_.takeResult(); }
  // Waits until every kept job has run and takes the last result (tools and tests).
  std::optional<ApplyResult> wait() { return worker_.wait(); }

 private:
  device::DeviceLink& link_;
  ApplyReporter reporter_;
  device::ApplyWorker<ApplyJob, ApplyResult> worker_;  // last: its thread uses the members above
};

}  // namespace qel::keyboard
