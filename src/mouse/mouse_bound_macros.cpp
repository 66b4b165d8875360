/*
 * Builds, for one profile of the model, the record of buttons bound to user macros and the macro
 * file's bindings, and stores them after a run. boundMacrosOf and mouseBindingsOf read that
 * profile's bindings and keep only values from kFirstMacroValue on. The caller keeps the state in
 * a BoundMacroWrite before the run. recordBoundMacroWrite and recordMouseBindings then take it
 * together with the run's result, and they write only when the result's profile is the one the
 * write was made for.
 */
#include "mouse/mouse_bound_macros.h"

#include <string>
#include <vector>

#include "platform/text.h"

namespace qel::mouse {

macro::BoundMacroState boundMacrosOf(const MouseModel& model, int profile, const MacroSnapshot& macros) {
  macro::BoundMacroState state;
  // An out-of-range profile gives an empty state instead of indexing bindings out of bounds.
  if (profile < 0 || profile >= kProfileCount) return state;
  for (const auto& [name, binding] : model.bindings[static_cast<std::size_t>(profile)]) {
    if (binding.value < kFirstMacroValue) continue;
    const auto index = buttonIndex(name);
    const auto found = macros.find({binding.macroGroupId, binding.macroId});
    // A macro that is no longer in the snapshot still gets an entry, built from null. A name that
    // buttonIndex does not know gives index 0.
    state[name] = macro::boundMacroEntry(found == macros.end() ? nullptr : &found->second, index.value_or(0));
  }
  return state;
}

void recordBoundMacroWrite(const std::filesystem::path& deviceFolder, const BoundMacroWrite& write,
                           const MouseApplyResult& result) {
  if (result.commandsFailed > 0 || result.profile != write.profile) return;
  const MouseApplyRequest& request = write.request;
  // A full write records the whole profile. A single kind-4 request that sent something records
  // only its own button, so the entries of the other buttons stay as they were.
  if (result.fullWrite) {
    macro::recordBoundMacros(macro::boundMacroFile(deviceFolder), write.profile, write.state);
  } else if (!request.full && request.kind == device::op::kKey && result.wroteAnything) {
    const std::vector<std::string> only{buttonName(request.currentKey)};
    macro::recordBoundMacros(macro::boundMacroFile(deviceFolder), write.profile, write.state, only);
  }
}

macro::DeviceBindings mouseBindingsOf(const MouseModel& model, int profile) {
  macro::DeviceBindings bindings;
  if (profile < 0 || profile >= kProfileCount) return bindings;
  for (const auto& [name, binding] : model.bindings[static_cast<std::size_t>(profile)]) {
    // Bindings with an empty macro id are skipped, so they never reach the macro file.
    if (binding.value < kFirstMacroValue || binding.macroId.empty()) continue;
    bindings[{binding.macroGroupId, binding.macroId}].push_back(buttonListText(std::vector<std::string>{name}));
  }
  return bindings;
}

bool recordMouseBindings(macro::MacroStore& store, const std::filesystem::path& deviceFolder, const MouseModel& model,
                         const BoundMacroWrite& write, const MouseApplyResult& result) {
  // Failed commands do not stop this step, unlike recordBoundMacroWrite. Only a run that wrote
  // nothing or worked on another profile leaves the store untouched. Profile index 0 is named
  // "Profile1".
  if (!result.wroteAnything || result.profile != write.profile) return false;
  return macro::replaceDeviceBindings(store, toUtf16(deviceFolder.filename().string()),
                                      "Profile" + std::to_string(write.profile + 1),
                                      mouseBindingsOf(model, write.profile));
}

}  // namespace qel::mouse
