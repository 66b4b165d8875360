#pragma once
// The vendor and product ids in a HID interface name as the device notifications
// give it: "\\?\HID#VID_vvvv&PID_pppp&..." (bus interfaces are named the same way).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qel::device {

struct InterfaceIds {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
};

// The 17 characters from position 8 hold "VID_vvvv&PID_pppp": the ids are the four
// hexadecimal digits at positions 4-7 and 13-16 of that piece. nullopt when the
// name is too short or those places do not hold hexadecimal digits.
std::optional<InterfaceIds> parseInterfaceIds(std::string_view name);

// A name in that form for an interface known by its ids, for notifiers whose own
// names carry none (a hidraw node): "\\?\HID#VID_vvvv&PID_pppp#" + tail.
std::string interfaceNameFor(InterfaceIds ids, std::string_view tail);

// The unit an interface belongs to: the text after the last '#' of a name in that
// form ("...&MI_ii&COL_cc#INSTANCE"), upper-cased, which both interfaces of one unit
// share. Empty when the name says nothing about its unit (a hidraw node): every
// such interface then counts as the same unit.
std::string interfaceUnit(std::string_view name);

}  // namespace qel::device
