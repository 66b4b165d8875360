#include "keyboard/keyboard_macro_keys.h"

#include "macro/macro_store.h"
#include "platform/debug_log.h"

namespace qel::keyboard {
namespace {

void addMacro(macro::MacroSnapshot& snapshot, int code, const MacroRef& macro, const macro::MacroStore& store) {
  if (code < static_cast<int>(kFirstUserMacroCode) || macro.empty()) return;
  auto key = std::make_pair(macro.groupId, macro.macroId);
  if (snapshot.contains(key)) return;
  if (const auto* record = store.macro(macro.groupId, macro.macroId)) snapshot.emplace(std::move(key), record->data);
}

}  // namespace

macro::MacroSnapshot snapshotMacros(std::span<const ProfileSettings> profiles, const macro::MacroStore& store) {
  macro::MacroSnapshot snapshot;
  for (const auto& profile : profiles) {
    for (const auto& [name, record] : profile.keys) {
      addMacro(snapshot, record.normalCode, record.normalMacro, store);
      addMacro(snapshot, record.fnCode, record.fnMacro, store);
    }
  }
  return snapshot;
}

KeyDeviceForm MacroKeyTransfer::registerKey(int keyIndex, const MacroRef& macro) {
  const auto found = macros_.find({macro.groupId, macro.macroId});
  if (found == macros_.end()) {
    debugLog("keyboard apply: key " + std::to_string(keyIndex) + " plays macro " + macro.macroId + " of group " +
             macro.groupId + ", which no longer exists");
    return {};
  }
  const auto slot = static_cast<std::uint8_t>(macro.memoryId & 0xFF);
  const KeyDeviceForm form = macro::macroKeyFunction(found->second, slot);
  if (found->second.num > 0) pending_.push_back({keyIndex, macro.groupId, macro.macroId, slot});
  return form;
}

macro::TransferReport MacroKeyTransfer::writeImages(device::DeviceLink& link, int writeCount) {
  auto report = macro::WriteAllMacroImages(link, device::DeviceKind::Keyboard, pending_, macro::lookupIn(macros_),
                                           false, writeCount);
  pending_.clear();
  return report;
}

}  // namespace qel::keyboard
