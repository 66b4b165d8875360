/*
 * Runs status reads on a thread of its own. submit queues a request under the mutex and wakes the
 * loop. The loop takes the requests one at a time, oldest first, and reads the device outside the
 * lock. It then posts the answer to the window through the hub. The stop token ends the wait, and
 * an answer read after a stop request is dropped.
 */
#include "app/status_poll_worker.h"

#include <memory>
#include <string>

#include "device/command_record.h"
#include "messaging/messages.h"
#include "platform/debug_log.h"

namespace qel::shell {

StatusPollWorker::StatusPollWorker(device::DeviceLink& link, MessageHub& hub, WindowId window)
    : link_(link), hub_(hub), window_(window), thread_([this](std::stop_token stop) { loop(stop); }) {}

StatusPollWorker::~StatusPollWorker() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void StatusPollWorker::submit(const StatusPollRequest& request) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(request);
  }
  wake_.notify_one();
}

void StatusPollWorker::loop(std::stop_token stop) {
  for (;;) {
    StatusPollRequest request;
    {
      std::unique_lock lock(mutex_);
      // With a stop token, wait returns false only when a stop was requested while the queue was
      // still empty, so shutdown ends the loop even when no request ever comes.
      if (!wake_.wait(lock, stop, [this] { return !waiting_.empty(); })) return;
      request = waiting_.front();
      waiting_.pop_front();
    }
    auto answer = std::make_shared<const StatusPollAnswer>(read(request));
    if (stop.stop_requested()) return;
    if (!hub_.post(window_, WindowMessage{msg::kStatusAnswer, 0, 0, answer})) {
      debugLog("status poll: the answer of kind " + std::to_string(device::deviceTypeOf(request.kind)) +
               " found no window");
    }
  }
}

StatusPollAnswer StatusPollWorker::read(const StatusPollRequest& request) {
  StatusPollAnswer answer;
  answer.request = request;
  auto& record = link_.commandRecord(request.kind);
  // The record is cleared and set to the status operation before the read, so the bytes copied
  // below come from this read's record setup.
  record.clear();
  record.operation = device::op::kStatus;
  answer.answered = link_.DeviceRead(request.kind) != 0;
  if (answer.answered) {
    answer.statusByte = record.triple.f1;
    answer.batteryByte = record.triple.f2;
    answer.extraByte = record.triple.f3;
  } else {
    debugLog("status poll: no answer from entry " + std::to_string(request.entry));
  }
  return answer;
}

}  // namespace qel::shell
