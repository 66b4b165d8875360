#pragma once
// A whole virtual keyboard or mouse on the bus: its memory, its two HID interfaces
// (input 0xFF00, command 0xFF01) and, in Bluetooth mode, the bridge peer. Controlled
// by text commands (one per line) so that tests, scripts and people can drive it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/ble_bus_peer.h"
#include "sim/bus_device.h"
#include "sim/device_memory.h"

namespace qel::sim {

struct VirtualDeviceOptions {
  std::filesystem::path busFolder;
  DeviceKind kind = DeviceKind::Keyboard;
  std::optional<std::uint16_t> vendorId, productId;
  std::optional<std::string> product;
  bool receiver = false;       // behind the 2.4 GHz receiver
  bool bluetooth = false;      // reachable through the bridge peer
  std::string instance;        // empty: made from the kind and the process id
  std::string serial;          // empty: the instance
  bool forgetOnSleep = false;  // "sleep" clears the memory, as a loss of power would
  std::filesystem::path logFile;
  Faults faults;
};

// The ids and product names of the shipped catalogue's devices.
struct DeviceIdentity {
  std::uint16_t vendorId;
  std::uint16_t productId;
  std::string product;
};
DeviceIdentity defaultIdentity(DeviceKind kind, bool receiver);

class VirtualDevice {
 public:
  explicit VirtualDevice(VirtualDeviceOptions options);
  ~VirtualDevice();
  VirtualDevice(const VirtualDevice&) = delete;
  VirtualDevice& operator=(const VirtualDevice&) = delete;

  // Creates the sockets (plug in). False with a reason when the bus cannot be used.
  bool plug(std::string* error = nullptr);
  // Removes the sockets (unplug); the memory stays.
  void unplug();
  bool plugged() const;

  // Runs one control command; returns the answer line ("ok", "error: ...", or JSON).
  //   dump | status S [BATTERY [THIRD]] | battery N | button N down|up | knob up|down STEPS
  //   profile N | lighting-changed | drop N | zero-length on|off | garbage on|off
  //   slow MS [COUNT] | unplug-after N | wrong-command on|off | wrong-report-id on|off
  //   sleep | wake | forget-on-sleep on|off | unplug | plug | ble-event CODE TEXT
  // The fault commands (drop, zero-length, garbage, slow, unplug-after, wrong-command,
  // wrong-report-id) each replace the faults in force: "drop 0" ends them all.
  std::string command(const std::string& line);

  DeviceMemory& memory() { return *memory_; }
  const VirtualDeviceOptions& options() const { return options_; }

 private:
  bool onSetFeature(std::span<const std::uint8_t> report);
  std::vector<std::uint8_t> onGetFeature(std::uint8_t reportId, std::uint16_t maxLength);
  std::uint16_t onBleText(std::string_view hexText);
  void pushInput(std::vector<std::uint8_t> report);
  void logPacket(std::span<const std::uint8_t> report);
  void checkUnplugFault();

  VirtualDeviceOptions options_;
  DeviceIdentity identity_;
  std::shared_ptr<DeviceMemory> memory_;
  std::unique_ptr<BusDevice> input_;
  std::unique_ptr<BusDevice> command_;
  std::unique_ptr<BleBusPeer> ble_;
  mutable std::mutex mutex_;
  bool plugged_ = false;
  std::uint8_t status_ = 1;
  std::uint8_t battery_ = 0x50;
  std::uint16_t buttons_ = 0;
  std::uint8_t awakeStatus_ = 1;  // the status to report again on waking
  bool forgetOnSleep_ = false;
  std::thread unplugThread_;  // runs an unplug that a fault asked for
  // Set from the fault's packet until the next plug: packets still in flight on the old
  // connections must not start a second unplug that would take the replugged device away.
  bool faultUnplugStarted_ = false;
};

}  // namespace qel::sim
