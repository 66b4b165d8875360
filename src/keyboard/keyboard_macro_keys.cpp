/*
 * Carries macro keys from the profiles to the device. snapshotMacros copies each distinct macro
 * bound to a macro-code key. A MacroKeyTransfer built from that snapshot answers registerKey for
 * each key during the run, queueing keys whose macro has events and fits the device. writeImages
 * then sends the queued images and reports them together with the keys dropped as too long.
 * keysPlaying and keyListText find and name the keys bound to given macros.
 */
#include "keyboard/keyboard_macro_keys.h"

#include <algorithm>

#include "macro/macro_image.h"
#include "macro/macro_store.h"
#include "platform/debug_log.h"

namespace qel::keyboard {
namespace {

void addMacro(macro::MacroSnapshot& snapshot, int code, const MacroRef& macro, const macro::MacroStore& store) {
  // Codes below the first user macro code and unbound macros carry nothing. A macro already in the
  // snapshot is copied once, and one the store lacks is skipped.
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
  // Only the low byte of memoryId becomes the device slot, e.g. 0x105 gives slot 5.
  const auto slot = static_cast<std::uint8_t>(macro.memoryId & 0xFF);
  // A macro without events needs no image, so the key gets its function but is not queued.
  if (found->second.num == 0) return macro::macroKeyFunction(found->second, slot);
  if (const auto image = macro::BuildDeviceImage(found->second); !image.ok()) {
    debugLog("keyboard apply: key " + std::to_string(keyIndex) + " plays macro " + macro.macroId + " of " +
             std::to_string(image.size) + " bytes, too long for the keyboard; the key gets no function");
    tooLong_.push_back({keyIndex, macro.groupId, macro.macroId, slot});
    return {};
  }
  pending_.push_back({keyIndex, macro.groupId, macro.macroId, slot});
  return macro::macroKeyFunction(found->second, slot);
}

macro::TransferReport MacroKeyTransfer::writeImages(device::DeviceLink& link, int writeCount) {
  auto report = macro::WriteAllMacroImages(link, device::DeviceKind::Keyboard, pending_, macro::lookupIn(macros_),
                                           false, writeCount);
  pending_.clear();
  // Keys left without a function go before whatever the write itself reported as too long. Both
  // lists are emptied, so the next run starts from nothing.
  report.tooLong.insert(report.tooLong.begin(), tooLong_.begin(), tooLong_.end());
  tooLong_.clear();
  return report;
}

std::vector<std::string> keysPlaying(const ProfileSettings& profile, std::span<const macro::MacroKey> keys) {
  const auto plays = [&keys](int code, const MacroRef& macro) {
    if (code < static_cast<int>(kFirstUserMacroCode)) return false;
    return std::any_of(keys.begin(), keys.end(), [&macro](const macro::MacroKey& key) {
      return key.groupGuid == macro.groupId && key.macroGuid == macro.macroId;
    });
  };
  std::vector<std::string> names;
  for (const auto& [name, record] : profile.keys) {
    if (plays(record.normalCode, record.normalMacro) || plays(record.fnCode, record.fnMacro)) names.push_back(name);
  }
  return names;
}

std::string keyListText(std::span<const std::string> controlNames) {
  std::string text;
  for (const auto& name : controlNames) {
    std::string_view shown = name;
    for (const std::string_view prefix : {"btn_KBKey_", "btn_KB_"}) {
      if (shown.starts_with(prefix)) {
        shown.remove_prefix(prefix.size());
        break;
      }
    }
    if (!text.empty()) text += ", ";
    text += shown;
  }
  return text;
}

}  // namespace qel::keyboard
