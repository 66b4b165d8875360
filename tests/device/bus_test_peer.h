#pragma once
// Byte-level peers for bus tests: a raw client and a scripted device, both with
// deadlines, so a broken implementation fails a test instead of hanging it.

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/bus_frame.h"

namespace qel::test {

inline constexpr std::chrono::seconds kDeadline{10};

inline std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Reads one frame from fd within the deadline; nullopt on end of stream, error or timeout.
inline std::optional<bus::Frame> receiveFrame(int fd, bus::FrameDecoder& decoder,
                                              std::chrono::milliseconds deadline = kDeadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  bus::Frame frame;
  for (;;) {
    if (decoder.next(frame) == bus::FrameDecoder::Result::Frame) return frame;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd pfd{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    std::uint8_t chunk[8192];
    const auto got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got <= 0) return std::nullopt;
    decoder.append(std::span(chunk, static_cast<std::size_t>(got)));
  }
}

// True when the peer closes fd within the deadline (everything it sends is skipped).
inline bool waitEndOfStream(int fd) {
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd pfd{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return false;
    std::uint8_t chunk[8192];
    const auto got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno == ECONNRESET)) return true;
  }
}

inline bool sendRaw(int fd, const std::vector<std::uint8_t>& raw) {
  return ::send(fd, raw.data(), raw.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(raw.size());
}

// A program-side peer that speaks frames directly, for testing devices.
class RawClient {
 public:
  RawClient(const std::filesystem::path& socketPath, std::string_view acceptedTypes)
      : fd_(bus::connectUnix(socketPath)), decoder_(acceptedTypes) {}
  bool connected() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  bool send(char type, std::span<const std::uint8_t> payload = {}) { return bus::sendFrame(fd_.get(), type, payload); }
  std::optional<bus::Frame> receive(std::chrono::milliseconds deadline = kDeadline) {
    return receiveFrame(fd_.get(), decoder_, deadline);
  }
  std::optional<bus::Frame> request(char type, std::span<const std::uint8_t> payload = {}) {
    if (!send(type, payload)) return std::nullopt;
    return receive();
  }

 private:
  UniqueFd fd_;
  bus::FrameDecoder decoder_;
};

// A device that answers each request with the raw bytes its script returns
// (nothing = no answer), and counts connections the program closed.
class ScriptedDevice {
 public:
  using Script = std::function<std::vector<std::uint8_t>(const bus::Frame& request)>;

  ScriptedDevice(const std::filesystem::path& socketPath, Script script)
      : listenFd_(bus::listenUnix(socketPath)), script_(std::move(script)) {
    thread_ = std::thread([this] { acceptLoop(); });
  }
  ~ScriptedDevice() {
    stop_.raise();
    thread_.join();
    for (auto& t : connections_) t.join();
  }
  bool listening() const { return listenFd_.valid(); }

  bool waitClosedConnections(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] { return closed_ >= count; });
  }

 private:
  void acceptLoop() {
    for (;;) {
      pollfd fds[2] = {{stop_.fd(), POLLIN, 0}, {listenFd_.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 || (fds[0].revents & POLLIN)) return;
      UniqueFd fd(::accept4(listenFd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (fd.valid()) connections_.emplace_back([this, fd = std::move(fd)]() mutable { serve(std::move(fd)); });
    }
  }
  void serve(UniqueFd fd) {
    bus::FrameDecoder decoder(bus::kHidTypesToDevice);
    bus::Frame request;
    while (bus::readFrame(fd.get(), stop_, decoder, request) == bus::ReadStatus::Frame) {
      const auto answer = script_(request);
      if (!answer.empty()) sendRaw(fd.get(), answer);
    }
    std::lock_guard lock(mutex_);
    ++closed_;
    changed_.notify_all();
  }

  UniqueFd listenFd_;
  Script script_;
  WakeSignal stop_;
  std::thread thread_;
  std::list<std::thread> connections_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int closed_ = 0;
};

}  // namespace qel::test
