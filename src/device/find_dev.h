#pragma once
// Discovery of the catalogue's devices among the HID interfaces. A device counts
// as present only when both of its interfaces are open: the input interface
// (usage page 0xFF00, read) and the command interface (0xFF01, write).
//
// Runs on one thread at a time: the window's discovery worker (on its own copy of
// the entries), or the command-line tool's own thread, at start and for arrival and
// removal notifications. Reader threads never look at the entries; they learn of
// changes through the presence listener.

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "device/hid.h"
#include "knowledge/catalogue.h"
#include "knowledge/device_entry.h"

namespace qel::device {

class FindDev final : public PresenceScanner {
 public:
  // Told of every entry that arrival or removal changed, with its catalogue index.
  using PresenceListener = std::function<void(std::size_t index, const DeviceEntry& entry)>;

  explicit FindDev(hid::System& system);

  // Looks for the entry's two interfaces among the first 100. On success marks the
  // entry present, stores both handles, the input capabilities and the upper-cased
  // path of the interface that completed the pair, and returns 1. Otherwise returns
  // 0 and leaves the entry's handles and presence as they were. The entry's preferred
  // unit, when plugged in whole, wins over the others.
  int scan(DeviceEntry& entry) override;
  // Every entry, from one listing of the interfaces: a silent interface costs its
  // time-out once per scan, not once per entry.
  void scanAll(std::span<DeviceEntry> entries) override;

  // An interface arrived: scans the first absent entry with the name's vendor and
  // product id. True when it made an entry present.
  bool onArrival(std::span<DeviceEntry> entries, std::string_view interfaceName);
  // An interface went away: a present entry with the name's ids that a new scan no
  // longer finds is marked absent (link status 255) and its handles are closed.
  // True when it marked an entry lost.
  bool onRemoval(std::span<DeviceEntry> entries, std::string_view interfaceName);

  void setPresenceListener(PresenceListener listener);

 private:
  int scanIn(DeviceEntry& entry, std::span<const hid::InterfaceInfo> interfaces);

  hid::System& system_;
  PresenceListener listener_;
};

// Whether an interface's attributes name the entry's device (vendor, product and,
// with the name check on, the exact product string).
bool matchesEntry(const DeviceEntry& entry, const hid::InterfaceInfo& info);

}  // namespace qel::device
