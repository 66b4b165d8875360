#pragma once
// Keyboard usages and PC scan codes (set 1; an extended key is 0xE000 plus its low
// byte, so the right Control key is 0xE01D). Macros store usages, the key hook
// delivers scan codes, and keys are named by scan code.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "knowledge/key_codes.h"

namespace qel {

struct UsageScanCode {
  std::uint32_t usage;
  std::uint32_t scanCode;
};

// The translation list in usage order. It follows the USB HID to PS/2 translation
// for usages 0x04 … 0x65, 0x85, 0x87 and the modifiers, except Pause (0x45), Num
// Lock (0xE045) and right Shift (0xE036); the program's own usages 0xF1, 0xF2 and
// 0xF3 become the mouse-button scan codes 0xF0, 0xF2 and 0xF1.
std::span<const UsageScanCode> usageScanCodes();

// kNoScanCode for a usage not in the list.
std::uint32_t usageToScanCode(std::uint32_t usage);
// The inverse; 0x2B (which two usages share) gives 49, and a scan code not in the
// list gives kNoUsage.
std::uint32_t scanCodeToUsage(std::uint32_t scanCode);
// A key code's scan code: only its low 8 bits count, read as a usage.
std::uint32_t keyCodeToScanCode(KeyCode code);

struct ScanCodeName {
  std::uint32_t scanCode;
  std::string_view name;
};

// The fixed names of keys whose name does not come from the keyboard layout, in
// scan-code order.
std::span<const ScanCodeName> scanCodeNames();
std::optional<std::string_view> scanCodeTableName(std::uint32_t scanCode);

}  // namespace qel
