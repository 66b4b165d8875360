#include "mouse/mouse_apply_worker.h"

#include <memory>

#include "messaging/messages.h"

namespace qel::mouse {

MouseApplyWorker::MouseApplyWorker(device::DeviceLink& link) : link_(link) {}

MouseApplyWorker::~MouseApplyWorker() { wait(); }

bool MouseApplyWorker::start(MouseApplyJob job) {
  std::lock_guard lock(mutex_);
  bool idle = false;
  if (!running_.compare_exchange_strong(idle, true, std::memory_order_acq_rel)) return false;
  // A run that has just ended may still be leaving its thread.
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard resultLock(resultMutex_);
    result_.reset();
  }
  thread_ = std::thread([this, job = std::move(job)]() mutable {
    MessageHub* hub = job.hub;
    const WindowId window = job.mainWindow;
    auto result = std::make_shared<const MouseApplyResult>(runMouseApply(link_, std::move(job)));
    {
      std::lock_guard resultLock(resultMutex_);
      result_ = *result;
    }
    running_.store(false, std::memory_order_release);
    if (hub) hub->post(window, WindowMessage{msg::kApplyProgress, msg::progress::kFinished, 0, result});
  });
  return true;
}

std::optional<MouseApplyResult> MouseApplyWorker::wait() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) thread_.join();
  std::lock_guard resultLock(resultMutex_);
  auto result = std::move(result_);
  result_.reset();
  return result;
}

}  // namespace qel::mouse
