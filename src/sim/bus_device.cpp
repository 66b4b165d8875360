/*
 * Serves one HID interface through a BusServer. The constructor names the socket from the
 * interface attributes and builds the 'I' JSON once. answer() turns each request frame into a
 * reply, calling the feature handlers for 'S' and 'G', while pushInput sends 'N' input reports
 * through the server.
 */
#include "sim/bus_device.h"

#include <nlohmann/json.hpp>

#include "device/hid_bus.h"
#include "platform/debug_log.h"

namespace qel::sim {
namespace {

// The constructor and socketFileName() both build the name through this, so they agree.
hid::BusSocketName socketName(const BusInterfaceAttributes& attributes) {
  return {attributes.vendorId, attributes.productId, attributes.interfaceNumber, attributes.collection,
          attributes.instance};
}

}  // namespace

std::string busAttributesJson(const BusInterfaceAttributes& attributes) {
  const nlohmann::json object = {{"vid", attributes.vendorId},
                                 {"pid", attributes.productId},
                                 {"product", attributes.product},
                                 {"usage_page", attributes.usagePage},
                                 {"usage", attributes.usage},
                                 {"input_report_length", attributes.inputReportLength},
                                 {"feature_report_length", attributes.featureReportLength},
                                 {"manufacturer", attributes.manufacturer},
                                 {"serial", attributes.serial}};
  // Compact output; invalid UTF-8 in product, manufacturer or serial is replaced rather than
  // making dump throw.
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// attributes_ is declared first, so attributesJson_ and the socket name read the moved-in member,
// not the moved-from parameter; server_ comes last, so its callback finds the other members built.
BusDevice::BusDevice(const std::filesystem::path& folder, BusInterfaceAttributes attributes, BusDeviceHandlers handlers)
    : attributes_(std::move(attributes)),
      handlers_(std::move(handlers)),
      attributesJson_(busAttributesJson(attributes_)),
      server_(std::make_unique<BusServer>(
          folder / hid::busSocketFileName(socketName(attributes_)), std::string(bus::kHidTypesToDevice),
          [this](const bus::Frame& request) { return answer(request); }, false)) {}

bool BusDevice::start(std::string* error) { return server_->start(error); }

void BusDevice::stop() { server_->stop(); }

std::size_t BusDevice::pushInput(std::span<const std::uint8_t> report) { return server_->push('N', report); }

std::string BusDevice::socketFileName() const { return hid::busSocketFileName(socketName(attributes_)); }

std::string BusDevice::interfacePath() const { return hid::busInterfacePath(socketFileName()); }

std::optional<BusServer::Reply> BusDevice::answer(const bus::Frame& request) {
  switch (request.type) {
    case 'I':
      return BusServer::Reply{'I', {attributesJson_.begin(), attributesJson_.end()}};
    case 'S': {
      // The handler is not called for an empty payload or when it is missing, and either way the
      // reply byte is 0; afterSetFeature travels with the reply for BusServer to run.
      const bool accepted = handlers_.setFeature && !request.payload.empty() && handlers_.setFeature(request.payload);
      return BusServer::Reply{'S', {static_cast<std::uint8_t>(accepted ? 1 : 0)}, false, handlers_.afterSetFeature};
    }
    case 'G': {
      // A 'G' request is exactly three bytes: the report id, then the 16-bit maximum length read
      // with bus::readLe16 from byte 1.
      if (request.payload.size() != 3 || !handlers_.getFeature) return BusServer::Reply{'G', {}};
      const auto maxLength = bus::readLe16(std::span(request.payload).subspan(1));
      auto report = handlers_.getFeature(request.payload[0], maxLength);
      // An oversized report is dropped; 64 bytes against a maximum of 41 gives an empty reply,
      // which means failure.
      if (report.size() > maxLength || report.size() > bus::kMaxPayload) {
        debugLog("bus device " + socketFileName() + ": feature report of " + std::to_string(report.size()) +
                 " bytes does not fit " + std::to_string(maxLength));
        report.clear();
      }
      return BusServer::Reply{'G', std::move(report)};
    }
    case 'L':
      // 'L' is answered with an empty payload and the third Reply field set; no handler is
      // involved.
      return BusServer::Reply{'L', {}, true};
    default:
      // Unknown types get no reply.
      return std::nullopt;
  }
}

}  // namespace qel::sim
