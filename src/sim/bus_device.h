#pragma once
// One HID interface served on the virtual device bus: a listening socket
// "HID#VID_vvvv&PID_pppp&MI_ii&COL_cc#INSTANCE.sock" in the bus folder.
// start() plugs it in, stop() unplugs it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sim/bus_server.h"

namespace qel::sim {

struct BusInterfaceAttributes {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  int interfaceNumber = 0;  // MI
  int collection = 0;       // COL
  std::string instance = "0";
  std::string product;  // UTF-8
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  std::uint16_t inputReportLength = 64;
  std::uint16_t featureReportLength = 41;
  std::string manufacturer;
  std::string serial;
};

// Called one at a time, from the connection's thread. A missing handler refuses
// every set and fails every get.
struct BusDeviceHandlers {
  // The report, report id first. True = accepted.
  std::function<bool(std::span<const std::uint8_t> report)> setFeature;
  // The report (report id first), at most maxLength bytes; empty = the call failed.
  std::function<std::vector<std::uint8_t>(std::uint8_t reportId, std::uint16_t maxLength)> getFeature;
  // After the reply to a set-feature request has been sent.
  std::function<void()> afterSetFeature;
};

class BusDevice {
 public:
  BusDevice(const std::filesystem::path& folder, BusInterfaceAttributes attributes, BusDeviceHandlers handlers);
  ~BusDevice() { stop(); }
  BusDevice(const BusDevice&) = delete;
  BusDevice& operator=(const BusDevice&) = delete;

  bool start(std::string* error = nullptr);
  // Never from inside a handler: it waits for the connection threads.
  void stop();
  // Sends an input report (report id first) to every connection that asked to listen.
  std::size_t pushInput(std::span<const std::uint8_t> report);

  std::string socketFileName() const;
  // The name the program knows the interface by: "\\?\HID#...".
  std::string interfacePath() const;
  const BusInterfaceAttributes& attributes() const { return attributes_; }

 private:
  std::optional<BusServer::Reply> answer(const bus::Frame& request);

  BusInterfaceAttributes attributes_;
  BusDeviceHandlers handlers_;
  std::string attributesJson_;
  std::unique_ptr<BusServer> server_;
};

// The attributes object of the `I` reply.
std::string busAttributesJson(const BusInterfaceAttributes& attributes);

}  // namespace qel::sim
