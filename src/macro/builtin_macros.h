#pragma once
// The macros the program brings along: the keyboard's built-in macro keys (copy,
// paste, undo, lock computer, select all, search, close window) and the mouse's
// button values 100-110, which carry an event block like a user macro's. Keys are
// keyboard usages, pressed in order and released in reverse order.
//
// Mouse values: 100-102 take slots 0-2 of the first list (boss key, double click,
// fire key), 103-110 slots 0-7 of the second (copy, paste, undo, lock computer,
// close window, select all, search, cut).

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "macro/macro_data.h"

namespace qel::macro {

enum class BuiltInMacro {
  BossKey,       // Win+D: show the desktop
  DoubleClick,   // two left clicks
  FireKey,       // left clicks while the button is held
  Copy,          // Ctrl+C
  Paste,         // Ctrl+V
  Undo,          // Ctrl+Z
  LockComputer,  // Win+L
  CloseWindow,   // Alt+F4
  SelectAll,     // Ctrl+A
  Search,        // Ctrl+F
  Cut,           // Ctrl+X
};

inline constexpr int kFirstMouseBuiltInValue = 100;
inline constexpr int kMouseFireKeyValue = 102;
inline constexpr int kLastMouseBuiltInValue = 110;

MacroData builtInMacroData(BuiltInMacro macro);

// The keyboard's key codes 0x25B, 0x25C, 0x25D, 0x25E, 0x260, 0x261, 0x26F.
std::optional<BuiltInMacro> builtInMacroOfKeyCode(std::uint32_t code);

// The mouse's lists: 0 (values 100-102) and 1 (values 103-110); empty for others.
std::span<const BuiltInMacro> mouseBuiltInList(int list);
// (list, slot) of a mouse value 100-110.
std::optional<std::pair<int, int>> mouseBuiltInSlot(int value);
std::optional<BuiltInMacro> builtInMacroOfMouseValue(int value);

// The fire key's block as sent: fireValue added to each of the first num delays
// (a sum below 0 counts as 0).
MacroData withFireValue(MacroData data, int fireValue);

}  // namespace qel::macro
