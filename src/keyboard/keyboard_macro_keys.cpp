#include "keyboard/keyboard_macro_keys.h"

#include "macro/macro_store.h"
#include "platform/debug_log.h"

namespace qel::keyboard {
namespace {

constexpr std::uint8_t kPlayMacro = 0x0A;

void addMacro(MacroSnapshot& snapshot, int code, const MacroRef& macro, const macro::MacroStore& store) {
  if (code < static_cast<int>(kFirstUserMacroCode) || macro.empty()) return;
  auto key = std::make_pair(macro.groupId, macro.macroId);
  if (snapshot.contains(key)) return;
  if (const auto* record = store.macro(macro.groupId, macro.macroId)) snapshot.emplace(std::move(key), record->data);
}

}  // namespace

MacroSnapshot snapshotMacros(std::span<const ProfileSettings> profiles, const macro::MacroStore& store) {
  MacroSnapshot snapshot;
  for (const auto& profile : profiles) {
    for (const auto& [name, record] : profile.keys) {
      addMacro(snapshot, record.normalCode, record.normalMacro, store);
      addMacro(snapshot, record.fnCode, record.fnMacro, store);
    }
  }
  return snapshot;
}

std::uint8_t macroLoopMode(std::uint8_t rptType) { return rptType <= 1 ? rptType : 2; }

MacroKeyTransfer::MacroKeyTransfer(MacroSnapshot macros, MacroImageBuilder builder)
    : macros_(std::move(macros)), builder_(std::move(builder)) {}

KeyDeviceForm MacroKeyTransfer::registerKey(int keyIndex, const MacroRef& macro) {
  const auto found = macros_.find({macro.groupId, macro.macroId});
  if (found == macros_.end()) {
    debugLog("keyboard apply: key " + std::to_string(keyIndex) + " plays macro " + macro.macroId + " of group " +
             macro.groupId + ", which no longer exists");
    return {};
  }
  const macro::MacroData& data = found->second;
  if (data.num == 0) return {};
  const auto slot = static_cast<std::uint8_t>(macro.memoryId & 0xFF);
  pending_.push_back({keyIndex, slot, &data});
  return {kPlayMacro, macroLoopMode(data.rptType), slot, 0};
}

bool MacroKeyTransfer::writeImages(device::DeviceLink& link, int writeCount) {
  bool delivered = true;
  for (const auto& key : pending_) {
    const auto image = builder_ ? builder_(*key.data) : std::nullopt;
    if (!image) {
      debugLog("keyboard apply: no device image for the macro of key " + std::to_string(key.keyIndex) + " (slot " +
               std::to_string(key.slot) + ")");
      continue;
    }
    bool sent = false;
    for (int n = 0; n < writeCount; ++n) {
      sent = link.SendMacroImage(device::kKindKeyboard, key.slot, key.keyIndex, false, *image) != 0 || sent;
    }
    delivered = delivered && sent;
  }
  pending_.clear();
  return delivered;
}

}  // namespace qel::keyboard
