#pragma once
// A small HTTP/1.0 server on 127.0.0.1 for tests: one handler answers every request.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qel::test {

struct HttpReply {
  int status = 200;
  std::string body;
  std::string extraHeaders;  // complete lines, each ending in "\r\n"
  bool neverAnswer = false;  // hold the connection open without a reply
  // A large body made as it is sent: called for each next block until it returns false.
  // The announced length then comes from announcedLength.
  std::function<bool(std::string& block)> stream;
  std::optional<std::uint64_t> announcedLength;  // Content-Length to send instead of the body's size
  bool stallAfterBody = false;                   // keep the connection open, silent, after the body
};

class HttpTestServer {
 public:
  using Handler = std::function<HttpReply(const std::string& path)>;
  explicit HttpTestServer(Handler handler);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  std::string url(const std::string& path = "/") const;
  std::vector<std::string> requestedPaths() const;
  // Body bytes sent so far, over all requests.
  std::uint64_t bodyBytesSent() const { return bodyBytesSent_.load(); }

 private:
  void acceptLoop();
  void serve(int fd);

  Handler handler_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> bodyBytesSent_{0};
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  std::vector<std::string> paths_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace qel::test
