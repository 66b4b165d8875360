#pragma once
// The status polls' reads, on a thread of their own: a device that answers slowly or
// not at all must never hold up the window. The window's logic claims the kind's
// command record before it submits (so no write uses it meanwhile); the worker reads
// the status and posts the answer to the window as msg::kStatusAnswer, with a
// StatusPollAnswer as payload. Requests run one after the other in the order given.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>

#include "device/device_kind.h"
#include "device/device_link.h"
#include "messaging/message_hub.h"

namespace qel::shell {

struct StatusPollRequest {
  device::DeviceKind kind = device::DeviceKind::Keyboard;
  // What the poll was asked for (msg::kKeyboardPoll / msg::kMousePoll), handed back
  // with the answer.
  std::int64_t changed = 0;
  std::int64_t lParam = 0;
  // The polled entry: the answer of a device that is no longer in use is not shown.
  int entry = 0;
  bool bluetooth = false;  // the answer comes as a bridge event, not here
};

struct StatusPollAnswer {
  StatusPollRequest request;
  bool answered = false;  // the read went through; the bytes are the device's
  int statusByte = 0;
  int batteryByte = 0;
  int extraByte = 0;  // the status byte the page hears
};

class StatusPollWorker {
 public:
  // The link and the hub must outlive the worker.
  StatusPollWorker(device::DeviceLink& link, MessageHub& hub, WindowId window);
  // A read under way ends first (the transport has no way to cut it short); requests
  // still waiting are given up.
  ~StatusPollWorker();
  StatusPollWorker(const StatusPollWorker&) = delete;
  StatusPollWorker& operator=(const StatusPollWorker&) = delete;

  void submit(const StatusPollRequest& request);

 private:
  void loop(std::stop_token stop);
  StatusPollAnswer read(const StatusPollRequest& request);

  device::DeviceLink& link_;
  MessageHub& hub_;
  const WindowId window_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<StatusPollRequest> waiting_;  // guarded by mutex_
  std::jthread thread_;                    // last: its loop uses the members above
};

}  // namespace qel::shell
