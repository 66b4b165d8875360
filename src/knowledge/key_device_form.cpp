/*
 * Turns key codes into the 4-byte forms a key entry sends to the device. keyDeviceFormKind sorts a
 * code into user macro, built-in macro or fixed. fixedKeyDeviceForm looks a fixed code up in
 * kForms and otherwise falls back to the plain keyboard form or to all zeros. keyDeviceForm adds
 * the built-in macro form, which carries the entry index the caller passes.
 * knownFixedKeyDeviceForms collects the fixed form of every code found in the usage range, in
 * kForms, in the device function list and in the button table.
 */
#include "knowledge/key_device_form.h"

#include <algorithm>
#include <map>

#include "knowledge/key_button_table.h"
#include "knowledge/key_function_table.h"

namespace qel {
namespace {

// The kind byte.
constexpr std::uint8_t kKeyboardKey = 0x02;
constexpr std::uint8_t kSystemControl = 0x03;
constexpr std::uint8_t kConsumerControl = 0x04;
constexpr std::uint8_t kWheel = 0x05;
constexpr std::uint8_t kLighting = 0x07;
constexpr std::uint8_t kProfile = 0x09;
constexpr std::uint8_t kBuiltInMacro = 0x0A;
constexpr std::uint8_t kHorizontalWheel = 0x0B;
constexpr std::uint8_t kFnKey = 0x0C;
constexpr std::uint8_t kLock = 0x0D;
constexpr std::uint8_t kMode = 0x0E;

// HID keyboard usages of left Control and left Alt, placed before the key usage in the shortcut
// forms below.
constexpr std::uint8_t kLeftControl = 0xE0;
constexpr std::uint8_t kLeftAlt = 0xE2;

// One exception row: the code and the exact four bytes sent for it, with any bytes the row leaves
// out set to 0.
struct FormRow {
  KeyCode code;
  KeyDeviceForm form;
};

// Codes whose form is not the plain keyboard key (02 c) or nothing (00 00 00 00).
constexpr FormRow kForms[] = {
    {.code = 0xB5, .form = {kConsumerControl, 0xB5}},  // next track
    {.code = 0xB6, .form = {kConsumerControl, 0xB6}},  // previous track
    {.code = 0xB7, .form = {kConsumerControl, 0xB7}},  // stop
    {.code = 0xCD, .form = {kConsumerControl, 0xCD}},  // play/pause
    {.code = 0xE9, .form = {kConsumerControl, 0xE9}},  // volume up
    {.code = 0xEA, .form = {kConsumerControl, 0xEA}},  // volume down
    {.code = 0xF1, .form = {kFnKey, 0x01}},
    {.code = 0xFF, .form = {}},                         // no function
    {.code = 0x12C, .form = {kSystemControl, 0x01}},    // power
    {.code = 0x12D, .form = {kSystemControl, 0x02}},    // sleep
    {.code = 0x12E, .form = {kSystemControl, 0x04}},    // wake up
    {.code = 0x12F, .form = {kConsumerControl, 0xE2}},  // mute
    {.code = 0x130, .form = {kWheel, 0x01}},
    {.code = 0x131, .form = {kWheel, 0x81}},
    {.code = 0x132, .form = {kLighting, 0x01}},         // mode loop
    {.code = 0x133, .form = {kLighting, 0x02}},         // speed loop
    {.code = 0x134, .form = {kLighting, 0x03}},         // brightness loop
    {.code = 0x135, .form = {kLighting, 0x04}},         // on/off
    {.code = 0x136, .form = {kProfile, 0x01}},          // next profile
    {.code = 0x137, .form = {kProfile, 0x02}},          // previous profile
    {.code = 0x138, .form = {kProfile, 0x03}},          // profile loop
    {.code = 0x139, .form = {kProfile, 0x04}},          // profile 1
    {.code = 0x13A, .form = {kProfile, 0x04, 0x01}},    // profile 2
    {.code = 0x13D, .form = {kConsumerControl, 0x6F}},  // screen brightness up
    {.code = 0x13E, .form = {kConsumerControl, 0x70}},  // screen brightness down
    {.code = 0x13F, .form = {kLighting, 0x03, 0x01}},   // brightness up
    {.code = 0x140, .form = {kLighting, 0x03, 0x02}},   // brightness down
    {.code = 0x141, .form = {kLighting, 0x02, 0x01}},   // speed up
    {.code = 0x142, .form = {kLighting, 0x02, 0x02}},   // speed down
    {.code = 0x143, .form = {kHorizontalWheel, 0x01}},
    {.code = 0x144, .form = {kHorizontalWheel, 0x81}},
    {.code = 0x145, .form = {kLighting, 0x06}},                             // colour loop
    {.code = 0x146, .form = {kLighting, 0x06, 0x01}},                       // colour up
    {.code = 0x147, .form = {kLighting, 0x06, 0x02}},                       // colour down
    {.code = 0x148, .form = {kLighting, 0x06, 0x03}},                       // colour select
    {.code = 0x149, .form = {kKeyboardKey, kLeftControl, 0x06}},            // Ctrl+C
    {.code = 0x14A, .form = {kKeyboardKey, kLeftControl, 0x19}},            // Ctrl+V
    {.code = 0x14B, .form = {kKeyboardKey, kLeftControl, 0x1B}},            // Ctrl+X
    {.code = 0x14C, .form = {kKeyboardKey, kLeftControl, kLeftAlt, 0x2B}},  // Ctrl+Alt+Tab
    // Consumer usages, 16 bits little-endian.
    {.code = 0x183, .form = {kConsumerControl, 0x83, 0x01}},
    {.code = 0x18A, .form = {kConsumerControl, 0x8A, 0x01}},
    {.code = 0x192, .form = {kConsumerControl, 0x92, 0x01}},
    {.code = 0x194, .form = {kConsumerControl, 0x94, 0x01}},
    // Lock group (1 Windows key, 2 Alt+F4, 3 all keys), action (1 unlock, 2 lock, 3 toggle).
    {.code = 0x1E0, .form = {kLock, 0x01, 0x01}},
    {.code = 0x1E1, .form = {kLock, 0x01, 0x02}},
    {.code = 0x1E2, .form = {kLock, 0x01, 0x03}},
    {.code = 0x1E3, .form = {kLock, 0x02, 0x01}},
    {.code = 0x1E4, .form = {kLock, 0x02, 0x02}},
    {.code = 0x1E5, .form = {kLock, 0x02, 0x03}},
    {.code = 0x1E6, .form = {kLock, 0x03, 0x01}},
    {.code = 0x1E7, .form = {kLock, 0x03, 0x02}},
    {.code = 0x1E8, .form = {kLock, 0x03, 0x03}},
    {.code = 0x1E9, .form = {kMode, 0x01}},  // Windows
    {.code = 0x1EA, .form = {kMode, 0x02}},  // Mac
    {.code = 0x1EB, .form = {kMode, 0x03}},  // toggle
    {.code = 0x221, .form = {kConsumerControl, 0x21, 0x02}},
    {.code = 0x223, .form = {kConsumerControl, 0x23, 0x02}},
    {.code = 0x224, .form = {kConsumerControl, 0x24, 0x02}},
    {.code = 0x225, .form = {kConsumerControl, 0x25, 0x02}},
    {.code = 0x226, .form = {kConsumerControl, 0x26, 0x02}},
    {.code = 0x227, .form = {kConsumerControl, 0x27, 0x02}},
    {.code = 0x22A, .form = {kConsumerControl, 0x2A, 0x02}},
};

// Copy, paste, undo, lock computer, select all, search, close window.
constexpr KeyCode kBuiltInMacros[] = {0x25B, 0x25C, 0x25D, 0x25E, 0x260, 0x261, 0x26F};

}  // namespace

KeyDeviceFormKind keyDeviceFormKind(KeyCode code) {
  // User macros are checked first, so a code of 700 or above is never looked up in the tables: 700
  // gives UserMacro, 0x25B gives BuiltInMacro and 0x04 gives Fixed.
  if (code >= kFirstUserMacroCode) return KeyDeviceFormKind::UserMacro;
  if (std::find(std::begin(kBuiltInMacros), std::end(kBuiltInMacros), code) != std::end(kBuiltInMacros))
    return KeyDeviceFormKind::BuiltInMacro;
  return KeyDeviceFormKind::Fixed;
}

std::optional<KeyDeviceForm> fixedKeyDeviceForm(KeyCode code) {
  if (keyDeviceFormKind(code) != KeyDeviceFormKind::Fixed) return std::nullopt;
  // kForms is searched before the fallback, so the media codes 0xB5 … 0xEA get their consumer form
  // instead of 02 c, and 0xFF hits its all-zero row.
  for (const auto& row : kForms)
    if (row.code == code) return row.form;
  // Any other code below 0xFF is a plain keyboard key: 0x04 gives 02 04 00 00.
  if (code < kKeyCodeNone) return KeyDeviceForm{kKeyboardKey, static_cast<std::uint8_t>(code), 0, 0};
  // A code of 0x100 or above that has no row, such as the boss key 0x258, gets 00 00 00 00.
  return KeyDeviceForm{};
}

std::optional<KeyDeviceForm> keyDeviceForm(KeyCode code, std::uint8_t entryIndex) {
  switch (keyDeviceFormKind(code)) {
    case KeyDeviceFormKind::BuiltInMacro:
      // The entry index goes in the second byte: 0x25B with index 3 gives 0A 03 00 00, whatever
      // the code.
      return KeyDeviceForm{kBuiltInMacro, entryIndex, 0, 0};
    case KeyDeviceFormKind::UserMacro:
      return std::nullopt;
    case KeyDeviceFormKind::Fixed:
      break;
  }
  // Only Fixed codes reach this point, so the macro checks inside fixedKeyDeviceForm always pass.
  return fixedKeyDeviceForm(code);
}

std::vector<CodeDeviceForm> knownFixedKeyDeviceForms() {
  std::map<KeyCode, KeyDeviceForm> forms;
  // Macro codes are dropped because fixedKeyDeviceForm returns nullopt for them. emplace leaves an
  // existing entry in place, which matters little, since one code always yields the same form.
  auto add = [&](KeyCode code) {
    if (auto form = fixedKeyDeviceForm(code)) forms.emplace(code, *form);
  };
  // KeyCode is 32-bit, so the loop ends after 0xFF instead of wrapping, and it covers all 256
  // codes.
  for (KeyCode code = 0; code <= kKeyCodeNone; ++code) add(code);
  for (const auto& row : kForms) add(row.code);
  for (const auto& row : deviceFunctions()) add(row.code);
  // The button table adds the remaining fixed codes above 0x100, such as the convenience
  // functions, which fall back to the zero form.
  for (const auto& button : keyButtonTable()) add(button.code);
  std::vector<CodeDeviceForm> list;
  list.reserve(forms.size());
  // The std::map yields its entries in ascending code order, which is the order the list keeps.
  for (const auto& [code, form] : forms) list.push_back({.code = code, .form = form});
  return list;
}

}  // namespace qel
