/*
 * Reads and builds HID interface names in the "\\?\HID#VID_vvvv&PID_pppp" form. The ids are read
 * from fixed character positions, a name for an id pair is formatted with four upper-case hex
 * digits each, and the unit is the upper-cased text after the last '#'.
 */
#include "device/interface_name.h"

#include <cstdio>

namespace qel::device {

namespace {

std::optional<std::uint16_t> parseHex4(std::string_view digits) {
  std::uint16_t value = 0;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    // At most four digits reach this loop, so the value fits in 16 bits.
    value = static_cast<std::uint16_t>(value * 16 + digit);
  }
  return value;
}

}  // namespace

std::optional<InterfaceIds> parseInterfaceIds(std::string_view name) {
  constexpr std::size_t kPieceStart = 8;
  constexpr std::size_t kPieceLength = 17;
  // Position 8 is just past the eight characters of "\\?\HID#". In "\\?\HID#VID_1A2B&PID_3C4D#X",
  // the piece is "VID_1A2B&PID_3C4D", giving vendor 0x1A2B and product 0x3C4D.
  if (name.size() < kPieceStart + kPieceLength) return std::nullopt;
  const std::string_view piece = name.substr(kPieceStart, kPieceLength);
  const auto vendor = parseHex4(piece.substr(4, 4));
  const auto product = parseHex4(piece.substr(13, 4));
  if (!vendor || !product) return std::nullopt;
  return InterfaceIds{*vendor, *product};
}

std::string interfaceNameFor(InterfaceIds ids, std::string_view tail) {
  char head[32];
  std::snprintf(head, sizeof head, "\\\\?\\HID#VID_%04X&PID_%04X#", ids.vendorId, ids.productId);
  return std::string(head) + std::string(tail);
}

std::string interfaceUnit(std::string_view name) {
  // A name whose ids cannot be read has no unit.
  if (!parseInterfaceIds(name)) return {};
  const std::size_t mark = name.rfind('#');
  // The mark right after "\\?\HID" is the one before the ids, not a unit's.
  if (mark == std::string_view::npos || mark < 8) return {};
  std::string unit(name.substr(mark + 1));
  for (char& c : unit) {
    // Upper-casing makes differently cased spellings of one unit compare equal.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return unit;
}

}  // namespace qel::device
