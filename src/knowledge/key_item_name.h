#pragma once
// The items of the key editor's function lists are named "ItemValue0x<code>_<label>";
// a click on one yields the code and the label the chosen key will show.

#include <optional>
#include <string>
#include <string_view>

#include "knowledge/key_codes.h"

namespace qel {

struct KeyItemChoice {
  KeyCode code;
  std::string label;  // "Up", "Down", "Left" and "Right" become "↑", "↓", "←", "→"
};

// nullopt (with a debug line) unless the name is "ItemValue" + hexadecimal code (with
// "0x", at most 8 digits) + "_" + label. Only the first "_" separates: the label may
// hold more.
std::optional<KeyItemChoice> parseKeyItemName(std::string_view controlName);

}  // namespace qel
