#pragma once
// The mouse's apply worker: the shared apply worker running the mouse's run. While a
// run goes on, running() is true (the mouse's busy flag); a request made meanwhile
// waits and runs right after it. When a run ends the worker posts
// msg::kApplyProgress / msg::progress::kFinished to the job's main window with the
// result as payload, and keeps the result for wait().

#include <optional>

#include "device/apply_worker.h"
#include "device/device_link.h"
#include "mouse/mouse_apply.h"

namespace qel::mouse {

class MouseApplyWorker {
 public:
  // The link must outlive the worker.
  explicit MouseApplyWorker(device::DeviceLink& link);

  // Starts a run, or keeps the job for right after the run under way (merged with
  // one already kept there).
  void start(MouseApplyJob job) { worker_.submit(std::move(job)); }
  bool running() const { return worker_.busy(); }
  // The program is closing: a full write stops between two steps. Does not wait.
  void requestStop() { worker_.requestStop(); }
  // Waits until every kept request has run and takes the last result; nullopt when
  // no run ended since the last take.
  std::optional<MouseApplyResult> wait() { return worker_.wait(); }

 private:
  device::DeviceLink& link_;
  // Where the end of the run under way is posted; used on the worker's thread only.
  MessageHub* hub_ = nullptr;
  WindowId window_ = kNoWindow;
  device::ApplyWorker<MouseApplyJob, MouseApplyResult> worker_;  // last: its thread uses the members above
};

}  // namespace qel::mouse
