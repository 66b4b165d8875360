#pragma once
// The macros a mouse button may carry: the built-in event blocks of values 100 ...
// 110 (100-102 the first list: boss key, double click, fire key; 103-110 the
// second: copy, paste, undo, lock computer, close window, select all, search, cut),
// and the user macros bound by group and macro id, taken from the macro store on
// the page's thread before a write starts, so the writer never touches the store.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "macro/macro_data.h"
#include "mouse/mouse_model.h"

namespace qel::mouse {

// The built-in block of a value 100 ... 110; nullopt for any other value.
std::optional<macro::MacroData> builtInMacro(int value);
// Which list (0 or 1) and slot a value 100 ... 110 takes.
std::optional<std::pair<int, int>> builtInMacroSlot(int value);

// The fire key's block as sent: fireValue added to each of the first num delays.
macro::MacroData withFireValue(macro::MacroData data, int fireValue);

// The key function of a button that plays a macro from device slot `slot`: 0x0A,
// the loop mode (0 play the repeat count, 1 while held, 2 until pressed again), the
// slot. A macro without events plays nothing: all four bytes 0.
std::array<std::uint8_t, 4> macroKeyFunction(const macro::MacroData& data, std::uint8_t slot);

// Group id and macro id -> the macro's event block.
using MacroSnapshot = std::map<std::pair<std::string, std::string>, macro::MacroData>;
// Finds a macro in the store by its ids; null when there is none.
using MacroLookup = std::function<const macro::MacroData*(std::string_view groupId, std::string_view macroId)>;

// The user macros bound in binding slots 0 ... 2 (values of 120 and above), as
// found through lookup; a binding whose macro is gone is left out.
MacroSnapshot collectBoundMacros(const MouseModel& model, const MacroLookup& lookup);

// Builds the device image of a macro (code conversion and encoding); nullopt when
// it cannot be built, for example when it exceeds 512 bytes.
using MacroImageBuilder = std::function<std::optional<std::vector<std::uint8_t>>(const macro::MacroData&)>;

}  // namespace qel::mouse
