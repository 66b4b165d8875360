#pragma once
// Arrival and removal of interfaces, for both kinds of notifier: the bus names the
// interface with its vendor and product id (discovery's own handlers take it), a
// hidraw node ("/dev/hidrawN") names none, so arrival rescans the absent entries and
// removal rescans the present entries that had the node open.

#include <cstddef>
#include <span>
#include <string_view>

#include "device/find_dev.h"
#include "knowledge/device_entry.h"

namespace qel::shell {

// True when an absent entry became present. The finder's presence listener hears of
// every entry that changed.
bool handleArrival(device::FindDev& finder, std::span<DeviceEntry> entries, std::string_view path,
                   const device::FindDev::PresenceListener& listener);
// True when a present entry was marked lost.
bool handleRemoval(device::FindDev& finder, std::span<DeviceEntry> entries, std::string_view path,
                   const device::FindDev::PresenceListener& listener);

}  // namespace qel::shell
