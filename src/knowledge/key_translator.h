#pragma once
// The macro recorder's key translator: usages and scan codes, and the display
// names of keys and mouse buttons used in every macro list.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/keyboard_layout.h"

namespace qel {

class MacVkAndText {
 public:
  // Names keys after the layout active in the user's session.
  MacVkAndText();
  // Names keys after the given layout; with nullptr only the fixed names are used.
  explicit MacVkAndText(std::shared_ptr<const KeyboardLayout> layout);

  std::uint32_t UsageToScan(std::uint32_t usage) const;
  std::uint32_t ScanToUsage(std::uint32_t scan) const;

  // The character the layout puts on the key, in upper case ("A", "Ü", "^" for a
  // dead key), except for Escape, Tab, Enter, Space, Backspace, Scroll Lock, Print
  // Screen and the keypad's "*", "-" and "+"; otherwise the fixed name ("L-Ctrl",
  // "Num Enter", "Left Click"); "Unknown Key" when there is neither. The reference
  // stays valid as long as the translator.
  const std::string& KeyName(std::uint32_t scan) const;

  // The layout the names come from; nullptr when there is none.
  const std::shared_ptr<const KeyboardLayout>& layout() const { return layout_; }

 private:
  std::shared_ptr<const KeyboardLayout> layout_;
  // Every name but "Unknown Key", worked out once for the layout.
  std::unordered_map<std::uint32_t, std::string> names_;
};

}  // namespace qel
