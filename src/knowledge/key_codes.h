#pragma once
// The key-code space. A key code names the function of a key or mouse button:
//   0x00 … 0xEF   keyboard usages (HID usage page 0x07); 0xB5 … 0xB7, 0xCD, 0xE9 and
//                 0xEA stand for media functions, since those keypad usages have no name
//   0xF1          the keyboard's Fn key
//   0xFF          no function (the key is switched off)
//   0x12C … 0x150 system, wheel, lighting, profile, clipboard and extra-key functions
//   0x183 … 0x22A application-launch and browser functions (their consumer usages)
//   0x1E0 … 0x1EB lock and mode functions
//   0x258 … 0x26F convenience functions (boss key, double click, fire key, built-in macros)
//   700 and above user macros

#include <cstdint>
#include <string_view>

namespace qel {

using KeyCode = std::uint32_t;

constexpr KeyCode kKeyCodeFn = 0xF1;
constexpr KeyCode kKeyCodeNone = 0xFF;
constexpr KeyCode kFirstUserMacroCode = 700;

// A scan code (PC set 1, extended keys as 0xE000 + low byte) or a usage that has no
// counterpart; the translators return it for anything they do not know.
constexpr std::uint32_t kNoScanCode = 0xFF;
constexpr std::uint32_t kNoUsage = 255;

// The pseudo scan codes of the mouse buttons in macros.
constexpr std::uint32_t kScanLeftClick = 0xF0;
constexpr std::uint32_t kScanRightClick = 0xF1;
constexpr std::uint32_t kScanMiddleClick = 0xF2;

// The name of any code or scan code that has none.
constexpr std::string_view kUnknownKeyName = "Unknown Key";

}  // namespace qel
