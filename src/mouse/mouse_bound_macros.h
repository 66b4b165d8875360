#pragma once
// The mouse's side of the bound-macro record (macro/bound_macro_state.h): the buttons
// of a profile that play user macros, whether the mouse holds them as they are now,
// and noting what a finished run wrote.

#include <filesystem>

#include "macro/bound_macro_state.h"
#include "macro/macro_bindings.h"
#include "mouse/mouse_apply.h"
#include "mouse/mouse_macros.h"
#include "mouse/mouse_model.h"

namespace qel::mouse {

// The user-macro buttons of a profile ("btn_MouseKey_Click3" -> its entry).
macro::BoundMacroState boundMacrosOf(const MouseModel& model, int profile, const MacroSnapshot& macros);

// What a run is about to give the user-macro buttons of its profile.
struct BoundMacroWrite {
  int profile = 0;
  macro::BoundMacroState state;
  MouseApplyRequest request;
};

// Notes what a finished run wrote: the profile after a full write, the button after a
// single button write; nothing when a command failed or the run moved to another profile.
void recordBoundMacroWrite(const std::filesystem::path& deviceFolder, const BoundMacroWrite& write,
                           const MouseApplyResult& result);

// The user-macro buttons of a profile as the macro file lists them: "Click3".
macro::DeviceBindings mouseBindingsOf(const MouseModel& model, int profile);

// After a run that wrote buttons, the macro file's bindings of this mouse (named by its
// folder) and profile ("Profile1" ...) follow the buttons. True when they changed.
bool recordMouseBindings(macro::MacroStore& store, const std::filesystem::path& deviceFolder, const MouseModel& model,
                         const BoundMacroWrite& write, const MouseApplyResult& result);

}  // namespace qel::mouse
