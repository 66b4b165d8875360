/*
 * Runs a loopback HTTP server on a port the kernel picks: the constructor binds and starts an
 * accept thread, and each accepted connection gets its own worker thread that reads the request
 * head, records the path and sends what the handler returns. The recorded paths, the worker list
 * and the stop wait share one mutex, while the byte count and the stop flag are atomics. The
 * destructor stops accepting, wakes workers held open and joins every thread.
 */
#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace qel::test {

HttpTestServer::HttpTestServer(Handler handler) : handler_(std::move(handler)) {
  // The zeroed address has port 0, so bind takes a free port and getsockname reads it back into
  // address.
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("test HTTP server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
  // stopping_ is set before the socket is shut down, so the accept4 that then fails sees it and
  // returns instead of retrying.
  stopping_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  ::close(listenFd_);
  // Wakes workers waiting in holdOpen for neverAnswer or stallAfterBody replies.
  stopped_.notify_all();
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    // Workers are swapped out under the lock and joined outside it, since serving threads take the
    // same mutex; the acceptor is already joined, so no new worker can be added.
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.join();
}

std::string HttpTestServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpTestServer::requestedPaths() const {
  std::lock_guard lock(mutex_);
  return paths_;
}

void HttpTestServer::acceptLoop() {
  while (!stopping_) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) return;
      continue;
    }
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void HttpTestServer::serve(int fd) {
  std::string request;
  char buffer[4096];
  // Reads until the blank line that ends the headers, or until the peer closes or fails; a request
  // body is not read.
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  const auto firstSpace = request.find(' ');
  const auto secondSpace = request.find(' ', firstSpace + 1);
  // The path is the text between the first two spaces of the request line; a head without two
  // spaces counts as "/".
  const std::string path = firstSpace == std::string::npos || secondSpace == std::string::npos
                               ? "/"
                               : request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  {
    std::lock_guard lock(mutex_);
    paths_.push_back(path);
  }
  const HttpReply reply = handler_(path);
  const auto holdOpen = [this] {
    std::unique_lock lock(mutex_);
    stopped_.wait(lock, [this] { return stopping_.load(); });
  };
  const auto sendAll = [fd](const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  };
  if (reply.neverAnswer) {
    holdOpen();
  } else {
    // announcedLength lets a reply claim a Content-Length other than the body's size, e.g. 1000
    // for a 10-byte body; streamed bodies need it, since their body string may be empty.
    const std::uint64_t length = reply.announcedLength.value_or(reply.body.size());
    bool open =
        sendAll("HTTP/1.0 " + std::to_string(reply.status) + " Test\r\nContent-Length: " + std::to_string(length) +
                "\r\nConnection: close\r\n" + reply.extraHeaders + "\r\n");
    if (open && sendAll(reply.body)) bodyBytesSent_ += reply.body.size();
    std::string block;
    // Streaming stops when the callback returns false, a send fails or the server is stopping.
    while (open && reply.stream && !stopping_) {
      block.clear();
      if (!reply.stream(block)) break;
      open = sendAll(block);
      if (open) bodyBytesSent_ += block.size();
    }
    if (open && reply.stallAfterBody) holdOpen();
  }
  ::close(fd);
}

}  // namespace qel::test
