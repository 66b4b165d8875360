/*
 * Updates catalogue presence on arrival and removal notices. A path with parseable interface ids
 * goes to the finder's own handlers. Any other path rescans the affected entries and reports to
 * the listener each entry found on arrival, or rescanned on removal.
 */
#include "app/shell_hotplug.h"

#include "device/hid.h"
#include "device/interface_name.h"
#include "platform/text.h"

namespace qel::shell {
namespace {

bool holdsNode(const DeviceEntry& entry, std::string_view path) {
  if (equalsIgnoreCaseAscii(entry.devicePath, path)) return true;
  // The node may match the entry's path or the path of either open handle, compared without regard
  // to ASCII case.
  for (const auto* handle : {entry.readHandle.get(), entry.writeHandle.get()}) {
    if (handle && equalsIgnoreCaseAscii(handle->info().path, path)) return true;
  }
  return false;
}

void markLost(DeviceEntry& entry) {
  entry.present = 0;
  entry.devicePath.clear();
  entry.linkStatus = 255;
}

}  // namespace

bool handleArrival(device::FindDev& finder, std::span<DeviceEntry> entries, std::string_view path,
                   const device::FindDev::PresenceListener& listener) {
  if (device::parseInterfaceIds(path)) return finder.onArrival(entries, path);
  bool changed = false;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    DeviceEntry& entry = entries[index];
    if (entry.present || !finder.scan(entry)) continue;
    if (listener) listener(index, entry);
    changed = true;
  }
  return changed;
}

bool handleRemoval(device::FindDev& finder, std::span<DeviceEntry> entries, std::string_view path,
                   const device::FindDev::PresenceListener& listener) {
  if (device::parseInterfaceIds(path)) return finder.onRemoval(entries, path);
  bool changed = false;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    DeviceEntry& entry = entries[index];
    if (!entry.present || !holdsNode(entry, path)) continue;
    // The old handles go either way: a device still found answers on the new ones.
    auto oldRead = entry.readHandle;
    auto oldWrite = entry.writeHandle;
    if (finder.scan(entry)) {
      // A device found again is reported to the listener but not counted as a change, since it
      // stays present.
      if (listener) listener(index, entry);
    } else {
      markLost(entry);
      entry.readHandle.reset();
      entry.writeHandle.reset();
      if (listener) listener(index, entry);
      changed = true;
    }
    if (oldRead) oldRead->close();
    if (oldWrite) oldWrite->close();
  }
  return changed;
}

}  // namespace qel::shell
