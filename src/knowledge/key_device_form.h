#pragma once
// The 4-byte form in which a key entry carries its function to the device. Forms
// are given as bytes in send order (the 32-bit value in little-endian order): the
// kind first, then its data, the remaining bytes 0.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "knowledge/key_codes.h"

namespace qel {

using KeyDeviceForm = std::array<std::uint8_t, 4>;

enum class KeyDeviceFormKind {
  Fixed,         // the form follows from the code alone
  BuiltInMacro,  // 0A i 00 00, i = the entry index held in the command block
  UserMacro,     // 700 and above: form and data come from the macro transfer
};

KeyDeviceFormKind keyDeviceFormKind(KeyCode code);

// The form of any code but a user macro's (nullopt for those). entryIndex is used
// by the built-in macros only (copy, paste, undo, lock computer, select all,
// search, close window), whose data goes with the macro image.
std::optional<KeyDeviceForm> keyDeviceForm(KeyCode code, std::uint8_t entryIndex);

// The form of a code whose form is fixed; nullopt for macro codes.
std::optional<KeyDeviceForm> fixedKeyDeviceForm(KeyCode code);

struct CodeDeviceForm {
  KeyCode code;
  KeyDeviceForm form;
};

// Every code the program knows whose form is fixed, ascending: 0x00 … 0xFF, the
// device functions, and the other codes of the keyboard buttons (boss key, double
// click, fire key, extra keys: 00 00 00 00).
std::vector<CodeDeviceForm> knownFixedKeyDeviceForms();

}  // namespace qel
