#pragma once
// The plain records of the macro store: groups of macros, each macro with its event
// block and the device keys it is bound to. Names are UTF-16 code units, exactly as
// the macro file stores them, so any script survives; GUIDs are ASCII.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "macro/macro_data.h"

namespace qel::macro {

// One bound key of one device.
struct KeyBinding {
  std::string config;   // the configuration the binding belongs to (UTF-8)
  std::string keyName;  // the key's name (UTF-8)

  bool operator==(const KeyBinding&) const = default;
};

// Device name -> its bound keys, in the order they were bound.
using BindingMap = std::map<std::u16string, std::vector<KeyBinding>>;

struct MacroRecord {
  std::string guid;
  std::u16string name;
  MacroData data;
  std::int32_t bindCount = 0;
  BindingMap bindings;
  bool hidden = false;

  bool hasBindings() const { return !bindings.empty(); }
  bool operator==(const MacroRecord&) const = default;
};

struct MacroGroup {
  std::string guid;
  std::u16string name;
  bool hidden = false;
  std::vector<MacroRecord> macros;

  bool operator==(const MacroGroup&) const = default;
};

// Where a macro sits in the store.
struct MacroLocation {
  std::size_t group = 0;
  std::size_t macro = 0;

  bool operator==(const MacroLocation&) const = default;
};

}  // namespace qel::macro
