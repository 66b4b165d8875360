#include "mouse/mouse_bound_macros.h"

#include <string>
#include <vector>

namespace qel::mouse {

std::filesystem::path boundMacroFile(const std::filesystem::path& deviceFolder) {
  return deviceFolder / "Config" / std::string(macro::kBoundMacroFileName);
}

macro::BoundMacroState boundMacrosOf(const MouseModel& model, int profile, const MacroSnapshot& macros) {
  macro::BoundMacroState state;
  if (profile < 0 || profile >= kProfileCount) return state;
  for (const auto& [name, binding] : model.bindings[static_cast<std::size_t>(profile)]) {
    if (binding.value < kFirstMacroValue) continue;
    const auto index = buttonIndex(name);
    const auto found = macros.find({binding.macroGroupId, binding.macroId});
    state[name] = macro::boundMacroEntry(found == macros.end() ? nullptr : &found->second, index.value_or(0));
  }
  return state;
}

void recordBoundMacroWrite(const std::filesystem::path& deviceFolder, const BoundMacroWrite& write,
                           const MouseApplyResult& result) {
  if (result.commandsFailed > 0 || result.profile != write.profile) return;
  const MouseApplyRequest& request = write.request;
  if (result.fullWrite) {
    macro::recordBoundMacros(boundMacroFile(deviceFolder), write.profile, write.state);
  } else if (!request.full && request.kind == device::op::kKey && result.wroteAnything) {
    const std::vector<std::string> only{buttonName(request.currentKey)};
    macro::recordBoundMacros(boundMacroFile(deviceFolder), write.profile, write.state, only);
  }
}

}  // namespace qel::mouse
