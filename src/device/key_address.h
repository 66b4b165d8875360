#pragma once
// Where a key slot lives in device memory: 4 bytes per slot, address = slot x 4.

#include <cstdint>
#include <optional>

#include "device/device_kind.h"

namespace qel::device {

struct KeyAddress {
  std::uint8_t command = 0;  // from the command table's key rows
  std::uint8_t bank = 0;
  std::uint16_t address = 0;

  bool operator==(const KeyAddress&) const = default;
};

// Keyboard: 0-159 bank 0, 160-319 bank 1; mouse: 0-15 bank 0.
// With the alternate flag, 0-3 and 10-13 go to the alternate table (the command of
// operation 5, banks 0 and 1) whatever the kind; other indexes fall back to the
// plain rule (the command of operation 4).
// nullopt: nothing is to be sent for this index.
[[nodiscard]] std::optional<KeyAddress> keyAddress(DeviceKind kind, int keyIndex, bool alternate);

}  // namespace qel::device
