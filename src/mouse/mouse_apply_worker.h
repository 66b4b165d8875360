#pragma once
// The mouse's apply worker: one run at a time on a thread of its own. While a run
// goes on, running() is true (the mouse's busy flag) and further requests are
// refused. When a run ends the worker posts msg::kApplyProgress / msg::progress::kFinished to
// the job's main window with the result as payload, and keeps the result for wait().

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "device/device_link.h"
#include "mouse/mouse_apply.h"

namespace qel::mouse {

class MouseApplyWorker {
 public:
  // The link must outlive the worker.
  explicit MouseApplyWorker(device::DeviceLink& link);
  ~MouseApplyWorker();  // waits for a run to end
  MouseApplyWorker(const MouseApplyWorker&) = delete;
  MouseApplyWorker& operator=(const MouseApplyWorker&) = delete;

  // Starts a run; false (and nothing happens) while one is running.
  bool start(MouseApplyJob job);
  bool running() const { return running_.load(std::memory_order_acquire); }
  // Waits for the current run to end and takes its result; nullopt when no run
  // ended since the last take.
  std::optional<MouseApplyResult> wait();

 private:
  device::DeviceLink& link_;
  std::atomic<bool> running_{false};
  std::mutex mutex_;  // guards thread_ (start and wait)
  std::thread thread_;
  std::mutex resultMutex_;  // guards result_, which the run's thread sets
  std::optional<MouseApplyResult> result_;
};

}  // namespace qel::mouse
