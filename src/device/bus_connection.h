#pragma once
// The program's end of one bus connection. Requests are answered in order on the
// same connection; a receiving thread sorts incoming frames into replies and
// frames the device pushes unasked (input reports, bridge events).
//
// Every call is thread-safe. close() from any thread wakes a request or a
// waitPush() in progress, which then fails.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device/bus_frame.h"

namespace qel::bus {

class ClientConnection {
 public:
  // Connects and starts receiving. nullptr when nobody listens at socketPath.
  // pushType is the frame type the device sends unasked; such frames are kept
  // only while pushes are accepted (see acceptPushes).
  static std::unique_ptr<ClientConnection> open(const std::filesystem::path& socketPath, std::string_view acceptedTypes,
                                                char pushType);
  ~ClientConnection();
  ClientConnection(const ClientConnection&) = delete;
  ClientConnection& operator=(const ClientConnection&) = delete;

  // Sends a request and waits for the reply of the same type. nullopt when the
  // connection is closed or breaks, the reply has another type, or no reply came
  // within kReplyTimeout; in every such case the connection is closed.
  std::optional<std::vector<std::uint8_t>> request(char type, std::span<const std::uint8_t> payload);

  // Before that, pushed frames are a protocol error and are dropped.
  void acceptPushes();
  // Blocks until a pushed frame arrives (true) or the connection is closed (false).
  bool waitPush(std::vector<std::uint8_t>& payload);

  void close();
  bool isOpen() const;
  // True once a request went unanswered within kReplyTimeout (the connection is then
  // closed, though the device may well still be there).
  bool timedOut() const;
  const std::string& label() const { return label_; }

 private:
  ClientConnection(UniqueFd fd, std::string_view acceptedTypes, char pushType, std::string label);
  void receive(std::string acceptedTypes);
  void markClosed();
  void fail(const std::string& why);

  static constexpr std::size_t kMaxQueuedPushes = 256;

  UniqueFd fd_;
  const char pushType_;
  const std::string label_;
  WakeSignal stop_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;
  bool timedOut_ = false;
  bool acceptPushes_ = false;
  bool awaitingReply_ = false;  // a request was sent and its reply not yet taken
  std::deque<Frame> replies_;
  std::deque<std::vector<std::uint8_t>> pushes_;

  std::mutex requestMutex_;  // one request at a time, so replies pair with requests
  std::mutex closeMutex_;    // one closer joins the receiver
  std::thread receiver_;
};

}  // namespace qel::bus
