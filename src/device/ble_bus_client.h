#pragma once
// The program's end of the Bluetooth bridge peer on the virtual bus: the first
// "BLE#NAME.sock" (by name) in the bus folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace qel::bus {
class ClientConnection;
}

namespace qel::ble {

class BleBusClient {
 public:
  // Called on the client's event thread for every `E` frame. It may call close(),
  // but must not destroy the client.
  using EventHandler = std::function<void(std::int32_t code, const std::string& text)>;

  // nullptr when the folder holds no bridge peer or nobody listens there.
  static std::unique_ptr<BleBusClient> connect(const std::filesystem::path& busFolder, EventHandler onEvent);
  ~BleBusClient();
  BleBusClient(const BleBusClient&) = delete;
  BleBusClient& operator=(const BleBusClient&) = delete;

  // Each call waits at most for the bus reply timeout; nullopt = the call failed
  // (the connection is then closed).
  // `T`: one report as hexadecimal text; the peer's result, non-zero = sent.
  std::optional<std::uint16_t> sendText(std::string_view hexText);
  // `C`: two numbers and a text; the peer's status.
  std::optional<std::int32_t> textCommand(std::int32_t f2, std::int32_t f3, std::string_view text);
  // `Q`: the peer's value.
  std::optional<std::uint16_t> query();

  void close();
  bool isOpen() const;
  const std::string& peerName() const { return peerName_; }

 private:
  BleBusClient(std::unique_ptr<bus::ClientConnection> connection, std::string peerName, EventHandler onEvent);
  void deliverEvents();

  std::unique_ptr<bus::ClientConnection> connection_;
  std::string peerName_;
  EventHandler onEvent_;
  std::thread events_;
};

}  // namespace qel::ble
