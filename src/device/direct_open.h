#pragma once
// The direct open: finds an interface pair by vendor id, product id and product
// string, and keeps the handles in the link state (the "open" handles that mouse
// commands use). Reached as operations 0 and 0x80 of DeviceWrite.

#include <cstdint>
#include <string_view>

#include "device/hid.h"
#include "device/link_state.h"

namespace qel::device {

// Returns the link state's connected flag afterwards: 1 when the pair was opened;
// otherwise whether the last interface examined matched. An empty product string
// matches any; otherwise it must equal the device's product string (UTF-8 against
// the device's UTF-16). The open handles of an earlier open are closed first.
[[nodiscard]] int directOpen(hid::System& system, LinkState& state, std::uint32_t productId, std::uint32_t vendorId,
                             std::string_view productString);

// Closes the probe, open read and open write handles and clears them; returns 1.
int closeOpenHandles(LinkState& state);

}  // namespace qel::device
