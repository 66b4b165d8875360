#include "keyboard/apply_worker.h"

#include "keyboard/apply_run.h"

namespace qel::keyboard {

KeyboardApplyWorker::KeyboardApplyWorker(device::DeviceLink& link, ApplyReporter reporter)
    : link_(link), reporter_(reporter) {}

KeyboardApplyWorker::~KeyboardApplyWorker() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

bool KeyboardApplyWorker::start(ApplyJob job) {
  bool expected = false;
  if (!busy_.compare_exchange_strong(expected, true)) return false;
  // The previous run has ended (busy was clear); its thread only has to be joined.
  if (thread_.joinable()) thread_.join();
  thread_ = std::jthread([this, job = std::move(job)](std::stop_token stop) mutable {
    auto result = runApply(job, link_, reporter_, stop);
    {
      std::lock_guard lock(mutex_);
      result_ = std::move(result);
    }
    busy_.store(false);
    reporter_.finished();
  });
  return true;
}

void KeyboardApplyWorker::requestStop() {
  if (thread_.joinable()) thread_.request_stop();
}

std::optional<ApplyResult> KeyboardApplyWorker::takeResult() {
  if (busy_.load()) return std::nullopt;
  std::lock_guard lock(mutex_);
  return std::exchange(result_, std::nullopt);
}

std::optional<ApplyResult> KeyboardApplyWorker::wait() {
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  return std::exchange(result_, std::nullopt);
}

}  // namespace qel::keyboard
