#pragma once
// The named functions a key can carry: for each key code its identifier, the name
// of its item in the key editor's function lists, and its display name.

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "knowledge/key_codes.h"

namespace qel {

class MacVkAndText;

struct KeyFunction {
  std::string identifier;   // "Null" for plain keyboard keys, else "KBMute" and the like
  std::string itemName;     // "ItemValue0x12F_Mute"
  std::string displayName;  // "Mute"
};

using KeyFunctionTable = std::map<KeyCode, KeyFunction>;

// A device function: the part of the table that does not depend on the keyboard layout.
struct DeviceFunction {
  KeyCode code;
  std::string_view identifier;
  std::string_view itemName;
  std::string_view displayName;
};
std::span<const DeviceFunction> deviceFunctions();

// Every keyboard usage 0 … 239 that has a key name under the translator's layout
// (identifier "Null", item "ItemValue0x%02X_" + name), then the device functions,
// which never replace a keyboard usage already present.
KeyFunctionTable buildKeyFunctionTable(const MacVkAndText& keys);

// The code's display name, or "Unknown Key" when the table has no such code.
std::string keyDisplayName(const KeyFunctionTable& table, KeyCode code);

}  // namespace qel
