/*
 * Maps a key index to the command, bank and byte address of its 4-byte slot, trying the alternate
 * table first when asked and otherwise the plain key command within per-kind ranges.
 */
#include "device/key_address.h"

#include "device/command_record.h"
#include "device/command_table.h"
#include "device/link_state.h"

namespace qel::device {

std::optional<KeyAddress> keyAddress(DeviceKind kind, int keyIndex, bool alternate) {
  const std::uint8_t plain = commandOf(op::kKey);
  if (alternate) {
    const std::uint8_t command = commandOf(op::kKeyAlternate);
    // Example: alternate index 2 gives bank 0 address 8, and index 12 gives bank 1 address
    // (12-10)*4 = 8.
    if (keyIndex >= 0 && keyIndex <= 3) return KeyAddress{command, 0, static_cast<std::uint16_t>(keyIndex * 4)};
    if (keyIndex >= 10 && keyIndex <= 13)
      return KeyAddress{command, 1, static_cast<std::uint16_t>((keyIndex - 10) * 4)};
  }
  if (keyIndex < 0) return std::nullopt;
  if (kind == DeviceKind::Keyboard) {
    if (keyIndex < 160) return KeyAddress{plain, 0, static_cast<std::uint16_t>(keyIndex * 4)};
    // Example: keyboard index 170 lands in bank 1 at (170-160)*4 = 40; 320 and above give nullopt.
    if (keyIndex < 320) return KeyAddress{plain, 1, static_cast<std::uint16_t>((keyIndex - 160) * 4)};
    return std::nullopt;
  }
  if (kind == DeviceKind::Mouse && keyIndex <= 15)
    return KeyAddress{plain, 0, static_cast<std::uint16_t>(keyIndex * 4)};
  return std::nullopt;
}

}  // namespace qel::device
