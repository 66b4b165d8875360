/*
 * Helpers around the mouse model: button names and their parsing, the default binding table, and
 * range-checked access to the selected lighting mode and to DPI levels.
 */
#include "mouse/mouse_model.h"

#include <charconv>

namespace qel::mouse {

std::string buttonName(int index) { return std::string(kButtonPrefix) + std::to_string(index); }

std::optional<int> buttonIndex(std::string_view name) {
  if (!name.starts_with(kButtonPrefix)) return std::nullopt;
  const std::string_view digits = name.substr(kButtonPrefix.size());
  // "Click7" gives 7; "Click07", "Click" and "Click123" fail the length rules; "Click-1" parses to
  // -1 and "Click13" to 13, and both fail the range check.
  if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) return std::nullopt;
  int index = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  if (index < 0 || index >= kButtonCount) return std::nullopt;
  return index;
}

BindingTable bindingTemplate() {
  BindingTable table;
  for (int i = 0; i < kButtonCount; ++i) table.emplace(buttonName(i), MouseButtonBinding{});
  return table;
}

int MouseModel::currentLightMode(int profile) const {
  if (profile < 0 || profile >= kProfileCount) return 0;
  // Only record 0 is read; setLightMode writes the same mode into every record of the profile.
  return lighting[static_cast<std::size_t>(profile)][0].currentMode;
}

const DpiLevel* dpiLevel(const MouseModel& model, int profile, int level) {
  if (profile < 0 || profile >= kProfileCount || level < 0) return nullptr;
  const auto& levels = model.profiles[static_cast<std::size_t>(profile)].dpiLevels;
  return static_cast<std::size_t>(level) < levels.size() ? &levels[static_cast<std::size_t>(level)] : nullptr;
}

DpiLevel* dpiLevel(MouseModel& model, int profile, int level) {
  // Reuses the const overload's checks; casting back is allowed because the model was passed in
  // non-const.
  return const_cast<DpiLevel*>(dpiLevel(static_cast<const MouseModel&>(model), profile, level));
}

}  // namespace qel::mouse
