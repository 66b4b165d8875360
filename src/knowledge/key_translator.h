#pragma once
// The macro recorder's key translator: usages and scan codes, and the display
// names of keys and mouse buttons used in every macro list.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/keyboard_layout.h"

namespace qel {

class MacVkAndText {
 public:
  // Names keys after the layout active in the user's session. That layout is looked up
  // and compiled at the first name asked for, not here: pages made before the window's
  // first paint hold a translator, and compiling a keymap takes milliseconds.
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
  const std::shared_ptr<const KeyboardLayout>& layout() const;

 private:
  struct Names {
    std::shared_ptr<const KeyboardLayout> layout;
    // Every name but "Unknown Key", worked out once for the layout.
    std::unordered_map<std::uint32_t, std::string> byScan;
  };
  // Filled once, by the first caller; copies of the translator share it.
  struct Lazy {
    std::once_flag once;
    bool sessionLayout = false;  // the layout is the session's, looked up on filling
    Names names;
  };
  const Names& names() const;

  std::shared_ptr<Lazy> lazy_;
};

}  // namespace qel
