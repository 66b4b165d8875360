#pragma once
// The buttons of the keyboard picture and their default key codes. Each button is
// the control "btn_KBKey_" + name; the keyboard model makes one key record per row,
// in this order, with the row's code as its default and current code.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "knowledge/key_codes.h"

namespace qel {

constexpr std::string_view kKeyButtonPrefix = "btn_KBKey_";
constexpr std::size_t kKeyButtonCount = 240;

struct KeyButton {
  std::string_view name;  // after "btn_KBKey_"
  KeyCode code;
};

using KeyButtonTable = std::span<const KeyButton, kKeyButtonCount>;

KeyButtonTable keyButtonTable();

// "btn_KBKey_" + name.
std::string keyButtonControlName(const KeyButton& button);

}  // namespace qel
