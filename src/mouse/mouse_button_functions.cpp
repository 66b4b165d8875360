/*
 * Holds the button popup's catalogue of functions and turns binding values into display names.
 * kFunctions is one fixed array grouped list by list. mouseFunctions exposes it in that order, and
 * findMouseFunction searches it linearly. mouseFunctionName and refreshButtonNames both rely on
 * that lookup. Names for user macros come from a namer the caller supplies, not from the array.
 */
#include "mouse/mouse_button_functions.h"

#include <algorithm>
#include <array>

namespace qel::mouse {
namespace {

using L = FunctionList;

// Values 20 and 21 send the same bytes; the list offers 20. The bytes of each value
// are mouse_button_encoding.cpp's; 100-110 are the built-in macro blocks.
constexpr std::array kFunctions{
    MouseFunction{1, L::Mouse, "MouseFn1", "Left Click"},
    MouseFunction{3, L::Mouse, "MouseFn3", "Right Click"},
    MouseFunction{2, L::Mouse, "MouseFn2", "Middle Click"},
    MouseFunction{4, L::Mouse, "MouseFn4", "Back"},
    MouseFunction{5, L::Mouse, "MouseFn5", "Forward"},
    MouseFunction{101, L::Mouse, "MouseFn101", "Double Click"},
    MouseFunction{102, L::Mouse, "MouseFn102", "Fire Key"},
    MouseFunction{0, L::Mouse, "MouseFn0", "Disabled"},
    MouseFunction{11, L::Dpi, "MouseFn11", "DPI +"},
    MouseFunction{12, L::Dpi, "MouseFn12", "DPI -"},
    MouseFunction{6, L::Dpi, "MouseFn6", "DPI Loop"},
    MouseFunction{10, L::Dpi, "MouseFn10", "Report Rate Loop"},
    MouseFunction{37, L::Media, "MouseFn37", "Play/Pause"},
    MouseFunction{35, L::Media, "MouseFn35", "Next Track"},
    MouseFunction{34, L::Media, "MouseFn34", "Previous Track"},
    MouseFunction{39, L::Media, "MouseFn39", "Stop"},
    MouseFunction{32, L::Media, "MouseFn32", "Volume +"},
    MouseFunction{33, L::Media, "MouseFn33", "Volume -"},
    MouseFunction{36, L::Media, "MouseFn36", "Mute"},
    MouseFunction{30, L::Media, "MouseFn30", "Media Player"},
    MouseFunction{31, L::Media, "MouseFn31", "Mail"},
    MouseFunction{38, L::Media, "MouseFn38", "Calculator"},
    MouseFunction{29, L::Media, "MouseFn29", "Browser Home"},
    MouseFunction{103, L::Shortcut, "MouseFn103", "Copy"},
    MouseFunction{104, L::Shortcut, "MouseFn104", "Paste"},
    MouseFunction{110, L::Shortcut, "MouseFn110", "Cut"},
    MouseFunction{105, L::Shortcut, "MouseFn105", "Undo"},
    MouseFunction{108, L::Shortcut, "MouseFn108", "Select All"},
    MouseFunction{109, L::Shortcut, "MouseFn109", "Search"},
    MouseFunction{107, L::Shortcut, "MouseFn107", "Close Window"},
    MouseFunction{106, L::Shortcut, "MouseFn106", "Lock Computer"},
    MouseFunction{100, L::Shortcut, "MouseFn100", "Boss Key"},
    MouseFunction{27, L::System, "MouseFn27", "Power"},
    MouseFunction{28, L::System, "MouseFn28", "Sleep"},
    MouseFunction{52, L::System, "MouseFn52", "Wake Up"},
    MouseFunction{50, L::ProfileAndLight, "MouseFn50", "Profile +"},
    MouseFunction{51, L::ProfileAndLight, "MouseFn51", "Profile -"},
    MouseFunction{22, L::ProfileAndLight, "MouseFn22", "Profile Loop"},
    MouseFunction{23, L::ProfileAndLight, "MouseFn23", "Profile 1"},
    MouseFunction{24, L::ProfileAndLight, "MouseFn24", "Profile 2"},
    MouseFunction{25, L::ProfileAndLight, "MouseFn25", "Profile 3"},
    MouseFunction{26, L::ProfileAndLight, "MouseFn26", "Profile 4"},
    MouseFunction{20, L::ProfileAndLight, "MouseFn20", "Lighting Mode Loop"},
    MouseFunction{17, L::ProfileAndLight, "MouseFn17", "Lighting Speed Loop"},
    MouseFunction{53, L::ProfileAndLight, "MouseFn53", "Brightness Loop"},
    MouseFunction{16, L::ProfileAndLight, "MouseFn16", "Lighting On/Off"},
};

}  // namespace

// The span views a static array, so it stays valid for the life of the program. Entries come in
// popup order, not sorted by value.
std::span<const MouseFunction> mouseFunctions() { return kFunctions; }

// Returns a pointer into the static array. It returns null for any value not listed, which
// includes 21 and every macro value from 120 on.
const MouseFunction* findMouseFunction(int value) {
  const auto it = std::find_if(kFunctions.begin(), kFunctions.end(),
                               [value](const MouseFunction& function) { return function.value == value; });
  return it == kFunctions.end() ? nullptr : &*it;
}

// The id is built from the enumerator's position. FunctionList::Media is 2, so its id is
// "MouseFnList2". Reordering the enum therefore changes every id after the moved entry.
std::string functionListTextId(FunctionList list) { return "MouseFnList" + std::to_string(static_cast<int>(list)); }

std::string mouseFunctionName(int value) {
  // The second value of the lighting mode loop sends the same bytes as the first.
  if (value == 21) value = 20;
  const MouseFunction* function = findMouseFunction(value);
  // A value that is neither listed nor 21, such as 7 or 120, falls back to "Unknown Key".
  return function ? std::string(function->name) : std::string(kUnknownFunctionName);
}

// Walks every profile table of the model and overwrites each display name. A value from
// kFirstMacroValue on is named by the namer only when a namer is given. Without one it goes
// through the plain lookup and so becomes "Unknown Key".
void refreshButtonNames(MouseModel& model, const MacroNamer& macroName) {
  for (auto& table : model.bindings) {
    for (auto& [name, binding] : table) {
      // Values 100 to 110 are below kFirstMacroValue, so the built-in blocks keep their listed
      // names even when a namer is given.
      binding.displayName =
          binding.value >= kFirstMacroValue && macroName ? macroName(binding) : mouseFunctionName(binding.value);
    }
  }
}

}  // namespace qel::mouse
