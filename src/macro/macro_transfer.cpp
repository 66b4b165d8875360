/*
 * Links stored macros to device keys and sends their device images. Helpers derive a key's
 * function form from a macro's loop bits, and choose a device macro slot for a macro, reusing one
 * it already has. Lookups find a macro's data by group and macro GUID, either in the live store or
 * in a snapshot. WriteAllMacroImages runs WriteMacroImage for every bound key and sorts each key
 * into sent, too long, failed or missing.
 */
#include "macro/macro_transfer.h"

#include <algorithm>
#include <string>

#include "macro/macro_image_block.h"
#include "macro/macro_store.h"
#include "platform/debug_log.h"
#include "platform/text.h"

namespace qel::macro {

std::uint8_t macroLoopMode(std::uint8_t rptType) {
  // Only bits 0-1 hold the mode; the other bits stay as the file had them.
  const std::uint8_t mode = rptType & 0x03;
  // Mode values 2 and 3 both map to 2: rptType 0x07 gives 3, hence 2; 0x05 gives 1.
  return mode <= 1 ? mode : 2;
}

KeyDeviceForm macroKeyFunction(const MacroData& data, std::uint8_t slot) {
  // A macro with no events gets an all-zero form rather than a play-macro function.
  if (data.num == 0) return {0, 0, 0, 0};
  return {kPlayMacro, macroLoopMode(data.rptType), slot, 0};
}

std::optional<std::uint8_t> assignMacroSlot(std::span<const MacroSlotUse> profileKeys, std::string_view groupGuid,
                                            std::string_view macroGuid, int slotCount) {
  // A key of the same macro whose slot is at or beyond slotCount is not reused; it only marks that
  // slot taken.
  slotCount = std::clamp(slotCount, 0, kMacroSlotCount);
  std::vector<bool> taken(static_cast<std::size_t>(kMacroSlotCount), false);
  for (const auto& key : profileKeys) {
    if (key.slot < 0 || key.slot >= kMacroSlotCount) continue;
    if (key.groupGuid == groupGuid && key.macroGuid == macroGuid && key.slot < slotCount) {
      return static_cast<std::uint8_t>(key.slot);
    }
    taken[static_cast<std::size_t>(key.slot)] = true;
  }
  // Gives the lowest free slot: other macros at slots 0 and 2 with slotCount 4 give slot 1.
  for (int slot = 0; slot < slotCount; ++slot) {
    if (!taken[static_cast<std::size_t>(slot)]) return static_cast<std::uint8_t>(slot);
  }
  debugLog("macro slots: all " + std::to_string(slotCount) + " are taken; no slot for macro " + std::string(macroGuid));
  return std::nullopt;
}

std::string macroKeyText(const MacroStore& store, std::string_view groupGuid, std::string_view macroGuid) {
  const MacroRecord* record = store.macro(groupGuid, macroGuid);
  if (!record) return std::string(kMacroNullText);
  return std::string(kMacroKeyPrefix) + toUtf8(record->name);
}

MacroLookup lookupIn(const MacroStore& store) {
  // The store is captured by reference and must outlive the lookup; the returned data pointer is
  // invalidated by changes to the store's records.
  return [&store](std::string_view groupGuid, std::string_view macroGuid) -> const MacroData* {
    const MacroRecord* record = store.macro(groupGuid, macroGuid);
    return record ? &record->data : nullptr;
  };
}

MacroLookup lookupIn(const MacroSnapshot& snapshot) {
  return [&snapshot](std::string_view groupGuid, std::string_view macroGuid) -> const MacroData* {
    const auto found = snapshot.find({std::string(groupGuid), std::string(macroGuid)});
    return found == snapshot.end() ? nullptr : &found->second;
  };
}

TransferResult WriteMacroImage(device::DeviceLink& link, device::DeviceKind kind, std::uint8_t slot, int keyIndex,
                               const MacroData& stored, bool alternate, int writeCount) {
  const MacroImage image = BuildDeviceImage(stored);
  if (!image.ok()) {
    debugLog("macro image for slot " + std::to_string(slot) + " (key " + std::to_string(keyIndex) + ") needs " +
             std::to_string(image.size) + " bytes: not written");
    return {TransferStatus::TooLong, image.size};
  }
  bool sent = false;
  // A writeCount below 1 still sends once. Every attempt is made, and one nonzero result is enough
  // for Sent.
  for (int n = 0; n < std::max(writeCount, 1); ++n) {
    sent = link.SendMacroImage(kind, slot, keyIndex, alternate, image.bytes) != 0 || sent;
  }
  return {sent ? TransferStatus::Sent : TransferStatus::NotSent, image.size};
}

std::optional<std::string_view> TransferReport::userMessage() const {
  // Only images that are too long produce a message for the user; missing and failed keys stay in
  // the report alone.
  if (tooLong.empty()) return std::nullopt;
  return kMacroTooLongMessage;
}

TransferReport WriteAllMacroImages(device::DeviceLink& link, device::DeviceKind kind, std::span<const MacroKey> keys,
                                   const MacroLookup& lookup, bool alternate, int writeCount) {
  TransferReport report;
  for (const auto& key : keys) {
    // Without a lookup, every key is reported missing.
    const MacroData* data = lookup ? lookup(key.groupGuid, key.macroGuid) : nullptr;
    if (!data) {
      debugLog("macro image for key " + std::to_string(key.keyIndex) + ": macro " + key.macroGuid + " of group " +
               key.groupGuid + " no longer exists");
      report.missing.push_back(key);
      continue;
    }
    switch (WriteMacroImage(link, kind, key.slot, key.keyIndex, *data, alternate, writeCount).status) {
      case TransferStatus::Sent:
        ++report.sent;
        break;
      case TransferStatus::TooLong:
        report.tooLong.push_back(key);
        break;
      case TransferStatus::NotSent:
        report.failed.push_back(key);
        break;
      case TransferStatus::NoMacro:
        report.missing.push_back(key);
        break;
    }
  }
  return report;
}

device::MacroImageEncoder macroImageEncoder() {
  // Unpacks a raw device block back into macro data and encodes it with the same image builder
  // used for sending.
  return [](std::span<const std::uint8_t, device::kMacroDataSize> block) {
    return deviceImageBytes(unpackMacroBlock(block));
  };
}

}  // namespace qel::macro
