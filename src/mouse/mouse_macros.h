#pragma once
// The macros a mouse button may carry: the built-in event blocks of values 100 ...
// 110 (the macro module's mouse lists) and the user macros bound by group and macro
// id. The user macros are copied out of the macro store on the page's thread before
// a write starts, so the writer never touches the store.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "macro/builtin_macros.h"
#include "macro/macro_data.h"
#include "macro/macro_transfer.h"
#include "mouse/mouse_model.h"

namespace qel::mouse {

using macro::MacroLookup;
using macro::MacroSnapshot;

// The built-in block of a value 100 ... 110; nullopt for any other value.
std::optional<macro::MacroData> builtInMacro(int value);

// The user macros bound in binding slots 0 ... 2 (values of 120 and above), as
// found through lookup; a binding whose macro is gone is left out.
MacroSnapshot collectBoundMacros(const MouseModel& model, const MacroLookup& lookup);

// The buttons as the user reads them: "btn_MouseKey_Click3", ... -> "Click3, ...".
std::string buttonListText(std::span<const std::string> controlNames);

// Builds the device image of a stored macro (code conversion and encoding); nullopt
// when it cannot be built, for example when it exceeds 512 bytes.
using MacroImageBuilder = std::function<std::optional<std::vector<std::uint8_t>>(const macro::MacroData&)>;
// The macro module's image (macro::deviceImageBytes).
MacroImageBuilder deviceMacroImageBuilder();

}  // namespace qel::mouse
