#pragma once
// The waits of the transport. The device needs 50 ms after every report and
// 20 ms between reply polls; only tests and benchmarks shorten them.

#include <chrono>
#include <functional>

namespace qel::device {

struct TransportTiming {
  std::chrono::milliseconds sendDelay{50};  // after every report sent
  std::chrono::milliseconds pollDelay{20};  // after every read attempt without a ready reply
  // How a wait is spent; empty = sleep the calling thread. Tests record the waits.
  std::function<void(std::chrono::milliseconds)> wait;

  // Both waits zero and nothing to call: for tests that only look at the traffic.
  static TransportTiming none() { return {std::chrono::milliseconds{0}, std::chrono::milliseconds{0}, {}}; }
};

}  // namespace qel::device
