/*
 * Adapts BleBusPeerHandlers to a BusServer on the peer's socket. The server calls answer() for
 * each request frame, and answer() decodes the payload, calls the matching handler and builds the
 * reply. pushEvent sends 'E' frames through the same server.
 */
#include "sim/ble_bus_peer.h"

#include "platform/debug_log.h"

namespace qel::sim {
namespace {

// Views the bytes without copying, so the text is valid only while the frame lives.
std::string_view asText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// handlers_ is declared before server_, so it is built before the server's callback, which
// captures this, can reach it.
BleBusPeer::BleBusPeer(const std::filesystem::path& folder, const std::string& name, BleBusPeerHandlers handlers)
    : handlers_(std::move(handlers)),
      server_(std::make_unique<BusServer>(
          folder / ("BLE#" + name + ".sock"), std::string(bus::kBleTypesToDevice),
          [this](const bus::Frame& request) { return answer(request); }, true)) {}

bool BleBusPeer::start(std::string* error) { return server_->start(error); }

void BleBusPeer::stop() { server_->stop(); }

std::size_t BleBusPeer::pushEvent(std::int32_t code, std::string_view text) {
  std::vector<std::uint8_t> payload;
  bus::appendLe32(payload, static_cast<std::uint32_t>(code));
  payload.insert(payload.end(), text.begin(), text.end());
  return server_->push('E', payload);
}

std::optional<BusServer::Reply> BleBusPeer::answer(const bus::Frame& request) {
  std::vector<std::uint8_t> reply;
  switch (request.type) {
    case 'T':
      bus::appendLe16(reply, handlers_.sendText ? handlers_.sendText(asText(request.payload)) : 0);
      break;
    case 'C': {
      std::int32_t status = 0;
      // A 'C' payload is two 32-bit fields read with bus::readLe32, then text; a shorter one is
      // still answered, with status 0.
      if (request.payload.size() < 8) {
        debugLog("ble peer: text command of " + std::to_string(request.payload.size()) + " bytes refused");
      } else if (handlers_.textCommand) {
        const std::span<const std::uint8_t> payload(request.payload);
        status = handlers_.textCommand(static_cast<std::int32_t>(bus::readLe32(payload)),
                                       static_cast<std::int32_t>(bus::readLe32(payload.subspan(4))),
                                       asText(payload.subspan(8)));
      }
      bus::appendLe32(reply, static_cast<std::uint32_t>(status));
      break;
    }
    case 'Q':
      bus::appendLe16(reply, handlers_.query ? handlers_.query() : 0);
      break;
    // Unknown types get no reply.
    default:
      return std::nullopt;
  }
  return BusServer::Reply{request.type, std::move(reply)};
}

}  // namespace qel::sim
