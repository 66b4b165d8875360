#include "device/find_dev.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "device/interface_name.h"
#include "device/interface_walk.h"
#include "platform/debug_log.h"
#include "platform/text.h"

namespace qel::device {

namespace {

std::string upperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool hasVendor(const DeviceEntry& entry, std::uint32_t vendorId) {
  return std::find(entry.vids.begin(), entry.vids.end(), vendorId) != entry.vids.end();
}

}  // namespace

bool matchesEntry(const DeviceEntry& entry, const hid::InterfaceInfo& info) {
  if (entry.devCmpStr == 1) {
    const bool named = std::any_of(entry.devNames.begin(), entry.devNames.end(),
                                   [&](const std::string& name) { return toUtf16(name) == info.product; });
    if (!named) return false;
  }
  return hasVendor(entry, info.vendorId) && entry.pid == info.productId;
}

FindDev::FindDev(hid::System& system) : system_(system) {}

void FindDev::setPresenceListener(PresenceListener listener) { listener_ = std::move(listener); }

int FindDev::scan(DeviceEntry& entry) { return scanIn(entry, listInterfaces(system_)); }

void FindDev::scanAll(std::span<DeviceEntry> entries) {
  const auto interfaces = listInterfaces(system_);
  for (auto& entry : entries) entry.present = scanIn(entry, interfaces);
}

int FindDev::scanIn(DeviceEntry& entry, std::span<const hid::InterfaceInfo> interfaces) {
  // Only the entry's own ids are opened for a closer look; the name check needs the
  // probe's attributes.
  std::vector<hid::InterfaceInfo> candidates;
  for (const auto& info : interfaces) {
    if (hasVendor(entry, info.vendorId) && entry.pid == info.productId) candidates.push_back(info);
  }
  // The unit the user chose is tried first; the walk takes the first complete unit.
  if (!entry.preferredUnit.empty()) {
    std::stable_partition(candidates.begin(), candidates.end(), [&](const hid::InterfaceInfo& info) {
      return interfaceUnit(info.path) == entry.preferredUnit;
    });
  }
  // Two units of one model: the halves pair by unit, so that input is read from the
  // unit that commands go to.
  struct Halves {
    std::shared_ptr<hid::Handle> read;
    std::shared_ptr<hid::Handle> write;
  };
  std::map<std::string, Halves> units;
  const auto keep = [](std::shared_ptr<hid::Handle>& slot, std::unique_ptr<hid::Handle> handle) {
    if (!handle) return;
    if (slot) slot->close();
    slot = std::move(handle);
  };
  const bool found = walkInterfaces(system_, candidates, [&](std::unique_ptr<hid::Handle>& probe) {
    const hid::InterfaceInfo& info = probe->info();
    if (!matchesEntry(entry, info)) return WalkStep::Next;
    Halves& unit = units[interfaceUnit(info.path)];
    if (isInputInterface(info)) {
      entry.inputCaps = {info.usagePage, info.usage, info.inputReportLength, info.featureReportLength};
      keep(unit.read, system_.open(info.path, hid::Access::Read));
    } else if (isCommandInterface(info)) {
      keep(unit.write, system_.open(info.path, hid::Access::Write));
    }
    if (!unit.read || !unit.write) return WalkStep::Next;
    // A rescan of a present entry replaces its handles: the reader blocked on the
    // old read handle returns and takes the new one.
    if (entry.readHandle && entry.readHandle != unit.read) entry.readHandle->close();
    entry.present = 1;
    entry.devicePath = upperAscii(info.path);
    entry.readHandle = std::exchange(unit.read, nullptr);
    entry.writeHandle = std::exchange(unit.write, nullptr);
    return WalkStep::Stop;
  });
  // Half-found units keep nothing open: the handles found so far close here.
  for (auto& [name, unit] : units) {
    if (unit.read) unit.read->close();
    if (unit.write) unit.write->close();
  }
  return found ? 1 : 0;
}

bool FindDev::onArrival(std::span<DeviceEntry> entries, std::string_view interfaceName) {
  if (interfaceName.size() < 5) return false;
  const auto ids = parseInterfaceIds(interfaceName);
  if (!ids) {
    debugLog("arrival: no vendor and product id in interface name \"" + std::string(interfaceName) + "\"");
    return false;
  }
  std::optional<std::vector<hid::InterfaceInfo>> interfaces;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    DeviceEntry& entry = entries[index];
    if (!hasVendor(entry, ids->vendorId) || entry.pid != ids->productId || entry.present) continue;
    if (!interfaces) interfaces = listInterfaces(system_);
    if (scanIn(entry, *interfaces)) {
      if (listener_) listener_(index, entry);
      return true;
    }
  }
  return false;
}

bool FindDev::onRemoval(std::span<DeviceEntry> entries, std::string_view interfaceName) {
  if (interfaceName.size() < 5) return false;
  const auto ids = parseInterfaceIds(interfaceName);
  if (!ids) {
    debugLog("removal: no vendor and product id in interface name \"" + std::string(interfaceName) + "\"");
    return false;
  }
  std::optional<std::vector<hid::InterfaceInfo>> interfaces;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    DeviceEntry& entry = entries[index];
    if (!hasVendor(entry, ids->vendorId) || entry.pid != ids->productId || !entry.present) continue;
    if (!interfaces) interfaces = listInterfaces(system_);
    if (scanIn(entry, *interfaces)) {
      // Still there (or another unit of the model): the reader follows the new handle.
      if (listener_) listener_(index, entry);
      continue;
    }
    entry.present = 0;
    entry.devicePath.clear();
    entry.linkStatus = 255;
    // Tell the reader first, so that the read the close ends is its last.
    if (listener_) listener_(index, entry);
    if (entry.readHandle) entry.readHandle->close();
    if (entry.writeHandle) entry.writeHandle->close();
    entry.readHandle.reset();
    entry.writeHandle.reset();
    return true;
  }
  return false;
}

}  // namespace qel::device
