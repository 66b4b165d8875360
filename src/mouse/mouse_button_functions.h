#pragma once
// The functions a mouse button can be given, as the button popup lists them: each
// value with its list, the language text id of its name and the English name the
// model keeps as the button's display name. Values 120 and above bind a user
// macro; their name is the macro's ("M:" and its name).

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "mouse/mouse_model.h"

namespace qel::mouse {

// The popup's lists, in the order they are shown.
enum class FunctionList { Mouse, Dpi, Media, Shortcut, System, ProfileAndLight };
inline constexpr int kFunctionListCount = 6;

struct MouseFunction {
  int value = 0;
  FunctionList list = FunctionList::Mouse;
  std::string_view textId;  // "MouseFn" followed by the value
  std::string_view name;    // English
};

inline constexpr std::string_view kUnknownFunctionName = "Unknown Key";
// The value a user macro binding carries (any value from 120 on binds one).
inline constexpr int kMacroBindingValue = kFirstMacroValue;

// Every listed function, list by list.
std::span<const MouseFunction> mouseFunctions();
// The entry of a value, or null (unlisted values, macros).
const MouseFunction* findMouseFunction(int value);
// The language text id of a list ("MouseFnList0" ...).
std::string functionListTextId(FunctionList list);

// The English name of a value; "Unknown Key" for a value without one. Macro values
// have no name here (see refreshButtonNames).
std::string mouseFunctionName(int value);

// Names a binding of 120 and above: "M:" and the macro's name, or "Macro_Null".
using MacroNamer = std::function<std::string(const MouseButtonBinding&)>;
// Sets the display name of every binding in slots 0 ... 3 from its value.
void refreshButtonNames(MouseModel& model, const MacroNamer& macroName);

}  // namespace qel::mouse
