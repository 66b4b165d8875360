/*
 * Builds the starting key records: the fixed button table first, then each extension key whose
 * name matches no button.
 */
#include "knowledge/key_defaults.h"

#include <unordered_set>

#include "knowledge/key_button_table.h"

namespace qel {

std::vector<KeyDefault> keyDefaults(const ExtKeyMap& extKeys) {
  std::vector<KeyDefault> keys;
  keys.reserve(kKeyButtonCount + extKeys.size());
  std::unordered_set<std::string> builtIn;
  for (const auto& button : keyButtonTable()) {
    auto name = keyButtonControlName(button);
    builtIn.insert(name);
    keys.push_back({.buttonName = std::move(name), .defaultCode = button.code, .currentCode = button.code});
  }
  // builtIn holds full control names with the "btn_KBKey_" prefix, so an extension key is skipped
  // only when its name is exactly one of those; the map yields the rest in name order.
  for (const auto& [name, key] : extKeys)
    if (!builtIn.contains(name))
      keys.push_back({.buttonName = name, .defaultCode = key.number, .currentCode = key.map});
  return keys;
}

}  // namespace qel
