#pragma once
// The keyboard's side of the bound-macro record (macro/bound_macro_state.h): what an
// apply run is about to give the macro keys of its profile, whether the keyboard
// already holds that, and noting it once the run has written it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/apply_job.h"
#include "macro/bound_macro_state.h"
#include "macro/macro_bindings.h"

namespace qel::keyboard {

// The macro keys of a profile, each layer separately: "<control>" and "<control>/fn".
macro::BoundMacroState boundMacrosOf(const ProfileSettings& profile, const macro::MacroSnapshot& macros);

struct BoundMacroWrite {
  int profile = 0;
  macro::BoundMacroState state;
  std::optional<std::vector<std::string>> onlyKeys;  // a single key edit writes only its entry
};

// What the job gives the macro keys of its profile.
BoundMacroWrite boundMacroWriteOf(const ApplyJob& job);

// True when the keyboard holds the macro keys of the write's profile as they are now.
bool boundMacrosInStep(const std::filesystem::path& deviceFolder, const BoundMacroWrite& write);

// Notes what a finished run wrote: the whole profile after a full write, the edited
// key after a plain key write; nothing when the run wrote no keys, broke off, or
// moved to the keyboard's own profile.
void recordBoundMacroWrite(const std::filesystem::path& deviceFolder, const BoundMacroWrite& write,
                           const ApplyResult& result);

// The user-macro keys of a profile as the macro file lists them: "A", "Fn+A".
macro::DeviceBindings keyboardBindingsOf(const ProfileSettings& profile);

// After a run that wrote keys, the macro file's bindings of this keyboard (named by
// its folder) and profile ("Profile1" ...) follow the keys. True when they changed.
bool recordKeyboardBindings(macro::MacroStore& store, const std::filesystem::path& deviceFolder, int profile,
                            const ProfileSettings& keys, const ApplyResult& result);

}  // namespace qel::keyboard
