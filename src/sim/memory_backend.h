#pragma once
// Virtual devices inside the program's own process: a hid::Backend whose devices
// are DeviceMemory objects. Tests of the keyboard, mouse and macro writers drive
// the real device link against it and then look into the device's memory.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/hid.h"
#include "sim/device_memory.h"

namespace qel::sim {

class MemoryBackend final : public hid::Backend {
 public:
  struct Device {
    std::shared_ptr<DeviceMemory> memory;
    hid::InterfaceInfo input;    // usage page 0xFF00
    hid::InterfaceInfo command;  // usage page 0xFF01
  };

  MemoryBackend();
  ~MemoryBackend() override;

  // Plugs a device in with its two interfaces; paths are "\\?\HID#VID_..#<instance>".
  Device addDevice(DeviceKind kind, std::uint16_t vendorId, std::uint16_t productId, const std::string& product,
                   const std::string& instance);
  // Unplugs it: it leaves the list and every open handle on it fails from now on.
  void unplug(const std::string& instance);
  // An input report (report id first) for every reader of the device's input interface.
  void pushInput(const std::string& instance, std::vector<std::uint8_t> report);

  std::vector<hid::InterfaceInfo> enumerate() override;
  bool owns(const std::string& path) const override;
  std::unique_ptr<hid::Handle> open(const std::string& path, hid::Access access) override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace qel::sim
