/*
 * Runs the program's end of one bus connection. A receiver thread, started by the constructor,
 * reads frames and files them under mutex_ as replies or pushes, waking waiters through changed_.
 * request sends one frame and waits for the receiver to queue its reply, while waitPush takes
 * pushes in arrival order. A protocol break, timeout or send failure sets closed_, after which
 * request and waitPush fail. close also stops and joins the receiver.
 */
#include "device/bus_connection.h"

#include <sys/socket.h>

#include "platform/debug_log.h"

namespace qel::bus {

std::unique_ptr<ClientConnection> ClientConnection::open(const std::filesystem::path& socketPath,
                                                         std::string_view acceptedTypes, char pushType) {
  std::string error;
  auto fd = connectUnix(socketPath, &error);
  if (!fd.valid()) {
    debugLog("bus: " + error);
    return nullptr;
  }
  return std::unique_ptr<ClientConnection>(
      new ClientConnection(std::move(fd), acceptedTypes, pushType, socketPath.filename().string()));
}

ClientConnection::ClientConnection(UniqueFd fd, std::string_view acceptedTypes, char pushType, std::string label)
    : fd_(std::move(fd)), pushType_(pushType), label_(std::move(label)) {
  // The accepted types are copied into the lambda because the view passed to open need not outlive
  // it. The thread starts only after every member is initialised.
  receiver_ = std::thread([this, types = std::string(acceptedTypes)] { receive(types); });
}

// close joins the receiver before the members it uses are destroyed.
ClientConnection::~ClientConnection() { close(); }

void ClientConnection::receive(std::string acceptedTypes) {
  FrameDecoder decoder(acceptedTypes);
  Frame frame;
  for (;;) {
    switch (readFrame(fd_.get(), stop_, decoder, frame)) {
      case ReadStatus::Frame:
        break;
      case ReadStatus::Stopped:
        markClosed();
        return;
      case ReadStatus::PeerClosed:
        debugLog("bus: " + label_ + ": the device closed the connection");
        markClosed();
        return;
      case ReadStatus::Malformed:
        fail(decoder.error());
        return;
      case ReadStatus::Failed:
        fail("receiving failed");
        return;
    }
    std::unique_lock lock(mutex_);
    // Every frame type other than pushType counts as a reply.
    if (frame.type != pushType_) {
      // Only one request is ever outstanding: any further reply has nothing to answer,
      // and pairing it with the next request would shift every reply after it.
      if (!awaitingReply_ || !replies_.empty()) {
        lock.unlock();
        fail("unasked '" + std::string(1, frame.type) + "' reply");
        return;
      }
      replies_.push_back(std::move(frame));
    } else if (!acceptPushes_) {
      lock.unlock();
      // Dropping the frame keeps the connection open, unlike an unasked reply.
      debugLog("bus: " + label_ + ": unasked '" + std::string(1, pushType_) + "' frame dropped");
      continue;
    } else {
      // At most 256 pushes wait; the 257th drops the oldest one.
      if (pushes_.size() == kMaxQueuedPushes) pushes_.pop_front();
      pushes_.push_back(std::move(frame.payload));
    }
    changed_.notify_all();
  }
}

void ClientConnection::markClosed() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

// A broken stream cannot be resynchronised: stop using the connection and tell the device.
void ClientConnection::fail(const std::string& why) {
  // Runs on the receiver thread, which then returns. It does not join, so a later close() still
  // joins it.
  debugLog("bus: " + label_ + ": " + why + "; connection closed");
  ::shutdown(fd_.get(), SHUT_RDWR);
  markClosed();
}

std::optional<std::vector<std::uint8_t>> ClientConnection::request(char type, std::span<const std::uint8_t> payload) {
  // Checked before any lock; this refusal leaves the connection open.
  if (payload.size() > kMaxPayload) {
    debugLog("bus: " + label_ + ": '" + std::string(1, type) + "' request of " + std::to_string(payload.size()) +
             " bytes is too long");
    return std::nullopt;
  }
  std::lock_guard serial(requestMutex_);
  {
    std::lock_guard lock(mutex_);
    if (closed_) return std::nullopt;
    // Set before sending, so a reply that arrives before the wait starts is still taken as asked.
    awaitingReply_ = true;
  }
  if (!sendFrame(fd_.get(), type, payload)) {
    debugLog("bus: " + label_ + ": cannot send '" + std::string(1, type) + "' request");
    close();
    return std::nullopt;
  }
  std::unique_lock lock(mutex_);
  // A close during the wait makes the predicate true with no reply, so answered is false, just as
  // on a timeout.
  const bool answered =
      changed_.wait_for(lock, kReplyTimeout, [this] { return closed_ || !replies_.empty(); }) && !replies_.empty();
  awaitingReply_ = false;
  if (!answered) {
    // When closed_ is already set, the connection ended some other way and no timeout is recorded.
    const bool timedOut = !closed_;
    if (timedOut) timedOut_ = true;
    lock.unlock();
    if (timedOut) {
      debugLog("bus: " + label_ + ": no reply to '" + std::string(1, type) + "' within " +
               std::to_string(kReplyTimeout.count()) + " ms");
    }
    // Closing after a timeout stops a late reply from being taken as the answer to the next
    // request.
    close();
    return std::nullopt;
  }
  Frame reply = std::move(replies_.front());
  replies_.pop_front();
  lock.unlock();
  if (reply.type != type) {
    debugLog("bus: " + label_ + ": reply '" + std::string(1, reply.type) + "' to request '" + std::string(1, type) +
             "'");
    close();
    return std::nullopt;
  }
  return std::move(reply.payload);
}

void ClientConnection::acceptPushes() {
  std::lock_guard lock(mutex_);
  acceptPushes_ = true;
}

bool ClientConnection::waitPush(std::vector<std::uint8_t>& payload) {
  std::unique_lock lock(mutex_);
  // closed_ is tested before the queue, so pushes still queued at close are never returned.
  changed_.wait(lock, [this] { return closed_ || !pushes_.empty(); });
  if (closed_) return false;
  payload = std::move(pushes_.front());
  pushes_.pop_front();
  return true;
}

void ClientConnection::close() {
  // closeMutex_ keeps two closers from joining the same thread, and raising stop_ wakes the
  // receiver's poll.
  std::lock_guard closing(closeMutex_);
  markClosed();
  stop_.raise();
  // shutdown, not close: the descriptor number stays ours until destruction, so a
  // request racing with close() can never write to a reused descriptor.
  ::shutdown(fd_.get(), SHUT_RDWR);
  // A thread cannot join itself, so a close() on the receiver thread leaves the join to a later
  // call.
  if (receiver_.joinable() && receiver_.get_id() != std::this_thread::get_id()) receiver_.join();
}

bool ClientConnection::isOpen() const {
  std::lock_guard lock(mutex_);
  return !closed_;
}

bool ClientConnection::timedOut() const {
  std::lock_guard lock(mutex_);
  return timedOut_;
}

}  // namespace qel::bus
