/*
 * Serves one device's end of the virtual bus. start() binds the Unix socket and runs an accept
 * thread. Each accepted client gets a Connection in a list and its own thread running serve(), and
 * push() sends frames to the subscribed clients. Requests from all connections go through the
 * single handler under handlerMutex_, while each connection's writeMutex keeps its replies and
 * pushed frames from interleaving. One WakeSignal wakes the accept loop and every frame read at
 * stop(), which the destructor also calls.
 */
#include "sim/bus_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/debug_log.h"

namespace qel::sim {

BusServer::BusServer(std::filesystem::path socketPath, std::string acceptedTypes, RequestHandler handler,
                     bool subscribeOnConnect)
    : socketPath_(std::move(socketPath)),
      acceptedTypes_(std::move(acceptedTypes)),
      handler_(std::move(handler)),
      subscribeOnConnect_(subscribeOnConnect) {}

BusServer::~BusServer() { stop(); }

bool BusServer::start(std::string* error) {
  if (running()) return true;
  std::string why;
  // On failure listenUnix supplies the reason, which is logged and copied to error. After success
  // the socket file's inode and device are recorded, so stop() can tell whether the name still
  // points at this socket.
  listenFd_ = bus::listenUnix(socketPath_, &why);
  if (!listenFd_.valid()) {
    debugLog("bus device: " + why);
    if (error) *error = why;
    return false;
  }
  ::lstat(socketPath_.c_str(), &socketFile_);
  stop_ = std::make_unique<WakeSignal>();
  acceptThread_ = std::thread([this] { acceptLoop(); });
  return true;
}

void BusServer::stop() {
  if (!running()) return;
  // Remove the file only while it is still ours; another device may have taken the name.
  struct stat now {};
  if (::lstat(socketPath_.c_str(), &now) == 0 && now.st_ino == socketFile_.st_ino && now.st_dev == socketFile_.st_dev) {
    ::unlink(socketPath_.c_str());
  }
  // Raising the signal wakes the accept loop and every readFrame waiting on it. The accept thread
  // is joined before the list is touched, so no connection is added during teardown.
  stop_->raise();
  acceptThread_.join();
  // Resetting the listening descriptor makes running() false, so a second stop() or the destructor
  // returns at once.
  listenFd_.reset();
  std::lock_guard lock(connectionsMutex_);
  for (auto& connection : connections_) {
    // Shutting each socket down under its write lock lets a reply or push already in progress
    // finish first. The shutdown ends that connection's read, so its thread can be joined below.
    std::lock_guard write(connection.writeMutex);
    ::shutdown(connection.fd.get(), SHUT_RDWR);
  }
  for (auto& connection : connections_) connection.thread.join();
  connections_.clear();
}

void BusServer::acceptLoop() {
  for (;;) {
    // The stop descriptor is first and is checked first, so stopping wins when both are ready.
    // After EINTR the revents stay zero and the loop simply polls again.
    pollfd fds[2] = {{stop_->fd(), POLLIN, 0}, {listenFd_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
      debugLog("bus device: " + socketPath_.filename().string() + ": poll failed");
      return;
    }
    if (fds[0].revents & POLLIN) return;
    if (!(fds[1].revents & POLLIN)) continue;
    UniqueFd fd(::accept4(listenFd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd.valid()) continue;
    // Joining finished connections on each accept keeps the list from filling with dead entries.
    reapFinished();
    std::lock_guard lock(connectionsMutex_);
    // std::list keeps element addresses stable, so the reference handed to the thread stays valid
    // while other connections are added or erased.
    auto& connection = connections_.emplace_back();
    connection.fd = std::move(fd);
    // This is set before the thread starts, so a connection can receive pushes from its first
    // moment.
    connection.subscribed = subscribeOnConnect_;
    connection.thread = std::thread([this, &connection] { serve(connection); });
  }
}

void BusServer::reapFinished() {
  std::lock_guard lock(connectionsMutex_);
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->finished) {
      it->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void BusServer::serve(Connection& connection) {
  const auto name = socketPath_.filename().string();
  bus::FrameDecoder decoder(acceptedTypes_);
  bus::Frame request;
  for (bool open = true; open;) {
    switch (bus::readFrame(connection.fd.get(), *stop_, decoder, request)) {
      case bus::ReadStatus::Frame:
        break;
      case bus::ReadStatus::Malformed:
        debugLog("bus device " + name + ": " + decoder.error() + "; connection closed");
        open = false;
        continue;
      default:
        open = false;
        continue;
    }
    std::optional<Reply> reply;
    {
      // The handler runs one call at a time across all connections.
      std::lock_guard lock(handlerMutex_);
      reply = handler_(request);
    }
    if (!reply) continue;
    {
      std::lock_guard write(connection.writeMutex);
      if (connection.closed || !bus::sendFrame(connection.fd.get(), reply->type, reply->payload)) {
        debugLog("bus device " + name + ": cannot send reply '" + std::string(1, reply->type) + "'");
        open = false;
      } else if (reply->subscribe) {
        connection.subscribed = true;
      }
    }
    if (reply->afterSend) reply->afterSend();
  }
  {
    std::lock_guard write(connection.writeMutex);
    connection.closed = true;
    ::shutdown(connection.fd.get(), SHUT_RDWR);
  }
  // This flag is set last, after the shutdown, so reapFinished only joins a thread that is about
  // to return.
  connection.finished = true;
}

std::size_t BusServer::push(char type, std::span<const std::uint8_t> payload) {
  std::size_t delivered = 0;
  std::lock_guard lock(connectionsMutex_);
  for (auto& connection : connections_) {
    std::lock_guard write(connection.writeMutex);
    if (!connection.subscribed || connection.closed) continue;
    if (bus::sendFrame(connection.fd.get(), type, payload)) {
      ++delivered;
    } else {
      // Marking the connection closed makes later pushes skip it, and the shutdown ends its serve
      // loop.
      debugLog("bus device " + socketPath_.filename().string() + ": a listener stopped reading; connection closed");
      connection.closed = true;
      ::shutdown(connection.fd.get(), SHUT_RDWR);
    }
  }
  return delivered;
}

}  // namespace qel::sim
