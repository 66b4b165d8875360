#include "device/key_address.h"

#include "device/link_state.h"

namespace qel::device {

std::optional<KeyAddress> keyAddress(int kind, int keyIndex, bool alternate) {
  if (alternate) {
    if (keyIndex >= 0 && keyIndex <= 3) return KeyAddress{0x05, 0, static_cast<std::uint16_t>(keyIndex * 4)};
    if (keyIndex >= 10 && keyIndex <= 13) return KeyAddress{0x05, 1, static_cast<std::uint16_t>((keyIndex - 10) * 4)};
  }
  if (keyIndex < 0) return std::nullopt;
  if (kind == kKindKeyboard) {
    if (keyIndex < 160) return KeyAddress{0x04, 0, static_cast<std::uint16_t>(keyIndex * 4)};
    if (keyIndex < 320) return KeyAddress{0x04, 1, static_cast<std::uint16_t>((keyIndex - 160) * 4)};
    return std::nullopt;
  }
  if (kind == kKindMouse && keyIndex <= 15) return KeyAddress{0x04, 0, static_cast<std::uint16_t>(keyIndex * 4)};
  return std::nullopt;
}

}  // namespace qel::device
