#pragma once
// The Bluetooth bridge peer, device side: the socket "BLE#NAME.sock" in the bus
// folder. It answers `T` (report text), `C` (text command) and `Q` (query) and
// pushes `E` events to every connection.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sim/bus_server.h"

namespace qel::sim {

// Called one at a time, from the connection's thread. A missing handler answers 0.
struct BleBusPeerHandlers {
  // One report as hexadecimal text; non-zero = sent.
  std::function<std::uint16_t(std::string_view hexText)> sendText;
  std::function<std::int32_t(std::int32_t f2, std::int32_t f3, std::string_view text)> textCommand;
  std::function<std::uint16_t()> query;
};

class BleBusPeer {
 public:
  BleBusPeer(const std::filesystem::path& folder, const std::string& name, BleBusPeerHandlers handlers);
  ~BleBusPeer() { stop(); }
  BleBusPeer(const BleBusPeer&) = delete;
  BleBusPeer& operator=(const BleBusPeer&) = delete;

  bool start(std::string* error = nullptr);
  void stop();
  // Sends an event to every connected program; returns how many got it.
  std::size_t pushEvent(std::int32_t code, std::string_view text);
  const std::filesystem::path& socketPath() const { return server_->socketPath(); }

 private:
  std::optional<BusServer::Reply> answer(const bus::Frame& request);

  BleBusPeerHandlers handlers_;
  std::unique_ptr<BusServer> server_;
};

}  // namespace qel::sim
