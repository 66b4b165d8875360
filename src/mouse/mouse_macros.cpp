/*
 * Links mouse bindings to the macro module: built-in blocks found by value, user macros copied out
 * through a lookup, and the image builder.
 */
#include "mouse/mouse_macros.h"

#include "macro/macro_image.h"

namespace qel::mouse {

std::optional<macro::MacroData> builtInMacro(int value) {
  const auto macro = macro::builtInMacroOfMouseValue(value);
  if (!macro) return std::nullopt;
  return macro::builtInMacroData(*macro);
}

MacroSnapshot collectBoundMacros(const MouseModel& model, const MacroLookup& lookup) {
  MacroSnapshot snapshot;
  // An empty lookup gives an empty snapshot instead of calling an empty function.
  if (!lookup) return snapshot;
  for (int s = 0; s < kProfileCount; ++s) {
    for (const auto& [name, binding] : model.bindings[static_cast<std::size_t>(s)]) {
      if (binding.value < kFirstMacroValue) continue;
      std::pair key{binding.macroGroupId, binding.macroId};
      // A macro bound to several buttons or slots is copied only once, keyed by group id and macro
      // id.
      if (snapshot.contains(key)) continue;
      if (const macro::MacroData* data = lookup(binding.macroGroupId, binding.macroId)) {
        snapshot.emplace(std::move(key), *data);
      }
    }
  }
  return snapshot;
}

std::string buttonListText(std::span<const std::string> controlNames) {
  constexpr std::string_view prefix = "btn_MouseKey_";
  std::string text;
  for (const auto& name : controlNames) {
    if (!text.empty()) text += ", ";
    // Names without the prefix are kept whole.
    text += std::string_view(name).starts_with(prefix) ? name.substr(prefix.size()) : name;
  }
  return text;
}

MacroImageBuilder deviceMacroImageBuilder() { return macro::deviceImageBytes; }

}  // namespace qel::mouse
