/*
 * Connects to the bridge peer's socket in the bus folder and wraps its request frames. connect
 * picks the first socket by name that passes the bridge socket name check. It opens a client
 * connection, accepts pushed frames and starts a thread that turns each push into a code and a
 * text for the handler. The three request methods each send one frame and accept only a reply of
 * the exact expected length, decoded little-endian. close shuts the connection, which ends the
 * event thread's wait; the destructor closes and then joins that thread.
 */
#include "device/ble_bus_client.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "device/bus_connection.h"
#include "device/hid_bus.h"
#include "platform/debug_log.h"

namespace qel::ble {

std::unique_ptr<BleBusClient> BleBusClient::connect(const std::filesystem::path& busFolder, EventHandler onEvent) {
  std::vector<std::string> peers;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(busFolder, error)) {
    auto name = entry.path().filename().string();
    std::error_code ignored;
    if (hid::isBleSocketName(name) && std::filesystem::is_socket(entry.symlink_status(ignored))) {
      peers.push_back(std::move(name));
    }
  }
  if (peers.empty()) {
    debugLog("ble bus: no bridge peer in " + busFolder.string());
    return nullptr;
  }
  // min_element gives the lexicographically smallest name, so with several peers the same one is
  // chosen on every start.
  const auto first = *std::min_element(peers.begin(), peers.end());
  auto connection = bus::ClientConnection::open(busFolder / first, bus::kBleTypesToProgram, 'E');
  if (!connection) return nullptr;
  connection->acceptPushes();
  // For "BLE#Pad.sock" the size is 12, so this takes 12 - 9 = 3 characters from index 4: "Pad".
  const auto name = first.substr(4, first.size() - 4 - 5);  // between "BLE#" and ".sock"
  return std::unique_ptr<BleBusClient>(new BleBusClient(std::move(connection), name, std::move(onEvent)));
}

BleBusClient::BleBusClient(std::unique_ptr<bus::ClientConnection> connection, std::string peerName,
                           EventHandler onEvent)
    : connection_(std::move(connection)), peerName_(std::move(peerName)), onEvent_(std::move(onEvent)) {
  events_ = std::thread([this] { deliverEvents(); });
}

BleBusClient::~BleBusClient() {
  close();
  if (events_.joinable()) events_.join();
}

void BleBusClient::deliverEvents() {
  std::vector<std::uint8_t> event;
  while (connection_->waitPush(event)) {
    // A push shorter than the 4-byte code is logged and skipped; the rest of a longer frame,
    // possibly empty, is the text.
    if (event.size() < 4) {
      debugLog("ble bus: event of " + std::to_string(event.size()) + " bytes ignored");
      continue;
    }
    const auto code = static_cast<std::int32_t>(bus::readLe32(event));
    if (onEvent_) onEvent_(code, std::string(event.begin() + 4, event.end()));
  }
}

std::optional<std::uint16_t> BleBusClient::sendText(std::string_view hexText) {
  const auto reply = connection_->request('T', {reinterpret_cast<const std::uint8_t*>(hexText.data()), hexText.size()});
  if (!reply || reply->size() != 2) return std::nullopt;
  return bus::readLe16(*reply);
}

std::optional<std::int32_t> BleBusClient::textCommand(std::int32_t f2, std::int32_t f3, std::string_view text) {
  std::vector<std::uint8_t> payload;
  bus::appendLe32(payload, static_cast<std::uint32_t>(f2));
  bus::appendLe32(payload, static_cast<std::uint32_t>(f3));
  payload.insert(payload.end(), text.begin(), text.end());
  const auto reply = connection_->request('C', payload);
  if (!reply || reply->size() != 4) return std::nullopt;
  return static_cast<std::int32_t>(bus::readLe32(*reply));
}

std::optional<std::uint16_t> BleBusClient::query() {
  const auto reply = connection_->request('Q', {});
  if (!reply || reply->size() != 2) return std::nullopt;
  return bus::readLe16(*reply);
}

// The event thread ends by itself once the connection is closed.
void BleBusClient::close() { connection_->close(); }

bool BleBusClient::isOpen() const { return connection_->isOpen(); }

}  // namespace qel::ble
