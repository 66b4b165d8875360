#pragma once
// The device's end of the virtual bus: one listening socket in the bus folder.
// Creating it is the plug-in, removing it the unplug. Every connection is served
// on its own thread, so a probe, a reader and a writer can be connected at once.

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "device/bus_frame.h"

namespace qel::sim {

class BusServer {
 public:
  struct Reply {
    char type = 0;
    std::vector<std::uint8_t> payload;
    // From now on the connection receives push() frames (sent after this reply).
    bool subscribe = false;
    // Runs once the reply is on its way (or could not be sent), outside every lock.
    std::function<void()> afterSend;
  };
  // Called for each request, one call at a time; nullopt leaves it unanswered.
  using RequestHandler = std::function<std::optional<Reply>(const bus::Frame& request)>;

  // acceptedTypes: request types the device knows; any other frame closes the
  // connection. subscribeOnConnect: every connection receives pushes at once.
  BusServer(std::filesystem::path socketPath, std::string acceptedTypes, RequestHandler handler,
            bool subscribeOnConnect);
  ~BusServer();
  BusServer(const BusServer&) = delete;
  BusServer& operator=(const BusServer&) = delete;

  bool start(std::string* error = nullptr);
  // Removes the socket file, then closes every connection and waits for their threads.
  void stop();
  bool running() const { return listenFd_.valid(); }
  // Sends one frame to every subscribed connection; returns how many got it. A
  // connection that does not take it within the reply timeout is closed.
  std::size_t push(char type, std::span<const std::uint8_t> payload);
  const std::filesystem::path& socketPath() const { return socketPath_; }

 private:
  struct Connection {
    UniqueFd fd;
    std::mutex writeMutex;
    bool subscribed = false;  // guarded by writeMutex
    bool closed = false;      // guarded by writeMutex
    std::atomic<bool> finished{false};
    std::thread thread;
  };

  void acceptLoop();
  void serve(Connection& connection);
  void reapFinished();

  const std::filesystem::path socketPath_;
  const std::string acceptedTypes_;
  const RequestHandler handler_;
  const bool subscribeOnConnect_;

  UniqueFd listenFd_;
  struct stat socketFile_ {};
  std::unique_ptr<WakeSignal> stop_;
  std::thread acceptThread_;
  std::mutex handlerMutex_;
  std::mutex connectionsMutex_;
  std::list<Connection> connections_;
};

}  // namespace qel::sim
