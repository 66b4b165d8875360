#pragma once
// Everything needed to talk to the catalogue's devices, put together from the
// settings: the HID system (real devices through hidapi, plus the virtual device
// bus when a bus folder is set), the catalogue with its presence scan, and the
// device link. The main window and the command-line tool both start from here.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "device/device_link.h"
#include "device/find_dev.h"
#include "device/hid.h"
#include "knowledge/catalogue.h"

namespace qel {

struct DeviceSessionOptions {
  std::filesystem::path programFolder;
  // Overrides the settings' bus folder; an empty text turns the bus off.
  std::optional<std::string> busFolder;
  bool realDevices = true;  // include hidapi's devices
  // Overrides the settings' waits (tests and benchmarks).
  std::optional<device::TransportTiming> timing;
};

enum class CatalogueScan { Now, Later };

class DeviceSession {
 public:
  explicit DeviceSession(DeviceSessionOptions options);
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  const AppSettings& settings() const { return settings_; }
  const std::filesystem::path& programFolder() const { return options_.programFolder; }
  // Empty when the bus is off.
  const std::filesystem::path& busFolder() const { return busFolder_; }

  hid::System& system() { return system_; }
  device::FindDev& finder() { return finder_; }
  device::DeviceLink& link() { return *link_; }
  std::vector<DeviceEntry>& entries() { return catalogue_.entries; }
  const Catalogue& catalogue() const { return catalogue_; }

  // Loads the catalogue and, with CatalogueScan::Now, scans every entry (again). The
  // window scans later, on its discovery worker: a silent device must not hold it up.
  void loadCatalogue(CatalogueScan scan = CatalogueScan::Now);
  // The first present entry of the kind: the cable
  // device comes before the receiver because the catalogue lists it first.
  std::optional<std::size_t> firstPresent(device::DeviceKind kind) const;
  // Points the link at the entry: its kind, and its command interface as the
  // handle commands of that kind go to.
  bool select(std::size_t index);
  std::filesystem::path deviceFolder(std::size_t index) const;

 private:
  DeviceSessionOptions options_;
  AppSettings settings_;
  std::filesystem::path busFolder_;
  hid::System system_;
  device::FindDev finder_;
  std::unique_ptr<device::DeviceLink> link_;
  Catalogue catalogue_;
};

}  // namespace qel
