#pragma once
// What a keyboard layout types on each key, used to name keys after their key caps.
// Keys are PC scan codes set 1; an extended key is 0xE000 plus its low byte
// (0xE01D is the right Control key, 0xE035 the keypad divide key).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class KeyboardLayout {
 public:
  // A layout by its xkb name ("us", "de", "fr") and optional variant ("nodeadkeys").
  // Compiled once per name and variant for the whole process; nullptr (with a debug
  // line) when the layout data cannot be compiled.
  static std::shared_ptr<const KeyboardLayout> named(std::string_view layout, std::string_view variant = {});

  // The layout active in the user's X session (its keymap and current group); the
  // "us" layout when there is no X display or it cannot tell its keymap. Asks the
  // X server on every call, so callers keep the result while they work.
  static std::shared_ptr<const KeyboardLayout> current();

  // The character the key types with no modifier active (Shift, Caps Lock and Num
  // Lock off), as UTF-8. A dead key gives the mark it puts on the next letter ("^").
  // Empty when the key types nothing printable: modifiers, function and control keys
  // (Tab, Enter, Escape, Backspace, Delete), keypad keys with Num Lock off, scan codes
  // that name no key of a PC keyboard.
  std::string_view character(std::uint32_t scanCode) const;

  // Every scan code whose character() is not empty, ascending.
  std::vector<std::uint32_t> scanCodesWithCharacters() const;

  // "us", "de(nodeadkeys)", or "x11:" and the session's layout name; for logs.
  const std::string& id() const { return id_; }

  KeyboardLayout(std::string id, std::map<std::uint32_t, std::string> characters)
      : id_(std::move(id)), characters_(std::move(characters)) {}

 private:
  std::string id_;
  std::map<std::uint32_t, std::string> characters_;
};

// The upper-case form of one character given as UTF-8 ("é" gives "É"). A character
// without a single-character upper case ("ß", "^") comes back unchanged.
std::string upperCaseCharacter(std::string_view utf8);

}  // namespace qel
