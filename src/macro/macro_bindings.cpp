/*
 * Rewrites the per-device key bindings held in the macro store, macro by macro: for the given
 * device it drops every binding of the given configuration, adds those listed in bound, and
 * recounts bindCount. The store is written once at the end, and only when some record actually
 * differs.
 */
#include "macro/macro_bindings.h"

#include <algorithm>

#include "platform/debug_log.h"

namespace qel::macro {

bool replaceDeviceBindings(MacroStore& store, const std::u16string& device, const std::string& config,
                           const DeviceBindings& bound) {
  bool changed = false;
  for (const auto& group : store.groups()) {
    for (const auto& stored : group.macros) {
      MacroRecord* record = store.mutableMacro(group.guid, stored.guid);
      if (!record) continue;
      std::vector<KeyBinding> keys;
      if (const auto found = record->bindings.find(device); found != record->bindings.end()) keys = found->second;
      std::erase_if(keys, [&config](const KeyBinding& key) { return key.config == config; });
      if (const auto names = bound.find({group.guid, stored.guid}); names != bound.end()) {
        for (const auto& name : names->second) keys.push_back({config, name});
      }
      // The copy taken before the edit lets an unchanged record skip both the recount and the
      // save.
      const auto before = record->bindings;
      if (keys.empty()) {
        // A device with no keys left loses its entry instead of keeping an empty list.
        record->bindings.erase(device);
      } else {
        record->bindings[device] = std::move(keys);
      }
      if (record->bindings == before) continue;
      changed = true;
      std::int32_t count = 0;
      // bindCount is the total over all devices and configurations, not just this one.
      for (const auto& [name, list] : record->bindings) count += static_cast<std::int32_t>(list.size());
      record->bindCount = count;
    }
  }
  if (changed && !store.SyncAll()) debugLog("macro bindings: the macro file could not be written");
  return changed;
}

}  // namespace qel::macro
