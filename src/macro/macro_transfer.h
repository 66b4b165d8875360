#pragma once
// Macros on their way into a device.
//
// Usage. A key (or mouse button) bound to a macro needs two writes: its key
// function and the macro's image in a memory slot. While building a profile's key
// table, give every macro key a slot with assignMacroSlot (keys bound to the same
// macro share one) and its 4-byte form with macroKeyFunction; keep a MacroKey for
// each key written that way. Before a worker thread starts, copy the macros it will
// need into a MacroSnapshot (the worker never touches the store). After the key
// functions are out, WriteAllMacroImages(link, kind, keys, lookupIn(snapshot))
// writes one image per key; a single edited key uses WriteMacroImage right after
// its key function. Both take the macro as stored: code conversion and encoding
// happen inside (macro_image.h). A macro too long for the device is not written;
// the report says so, and userMessage() gives the text id the page shows.
// Pages name a bound key with macroKeyText ("M:" + name, or "Macro_Null" when the
// macro is gone). deviceImageBytes (macro_image.h) fits the writers' image-builder
// slot, and macroImageEncoder() is DeviceLink::setMacroImageEncoder's: with it,
// DeviceWrite of operation 8 sends the block packed by packMacroBlock
// (macro_image_block.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/device_link.h"
#include "knowledge/key_device_form.h"
#include "macro/macro_data.h"
#include "macro/macro_image.h"

namespace qel::macro {

class MacroStore;

inline constexpr std::uint8_t kPlayMacro = 0x0A;
inline constexpr std::string_view kMacroKeyPrefix = "M:";
inline constexpr std::string_view kMacroNullText = "Macro_Null";
// The language text shown when a macro does not fit the device.
inline constexpr std::string_view kMacroTooLongMessage = "maxMacroWarn";
// A slot number is one byte.
inline constexpr int kMacroSlotCount = 256;

// The loop byte of a key function from rptType's mode bits 0-1: 0 plays the repeat
// count, 1 repeats while held, 2 (and 3) until pressed again.
std::uint8_t macroLoopMode(std::uint8_t rptType);
// 0A, loop mode, slot, 00; all zero for a macro without events.
KeyDeviceForm macroKeyFunction(const MacroData& data, std::uint8_t slot);

// A key of one profile (either layer) that holds a macro slot.
struct MacroSlotUse {
  std::string groupGuid;
  std::string macroGuid;
  int slot = 0;
};
// The slot for a key bound to (groupGuid, macroGuid), given the other macro keys of
// the same profile: the slot of a key bound to the same macro, otherwise the lowest
// number below slotCount that no key holds; nullopt when all are taken.
std::optional<std::uint8_t> assignMacroSlot(std::span<const MacroSlotUse> profileKeys, std::string_view groupGuid,
                                            std::string_view macroGuid, int slotCount = kMacroSlotCount);

// "M:" and the macro's name (UTF-8), or "Macro_Null" when the store has no macro
// with these GUIDs (the page then treats the key as having none).
std::string macroKeyText(const MacroStore& store, std::string_view groupGuid, std::string_view macroGuid);

// Finds a macro's event block by group and macro GUID; null when there is none.
using MacroLookup = std::function<const MacroData*(std::string_view groupGuid, std::string_view macroGuid)>;
// (group GUID, macro GUID) -> event block: the macros a worker takes along.
using MacroSnapshot = std::map<std::pair<std::string, std::string>, MacroData>;
// Both refer to their source, which must outlive the lookup.
MacroLookup lookupIn(const MacroStore& store);
MacroLookup lookupIn(const MacroSnapshot& snapshot);

enum class TransferStatus {
  Sent,
  TooLong,  // the image exceeds 512 bytes: nothing was sent
  NotSent,  // the link refused or failed (or a mouse key index outside 0-15)
  NoMacro,  // the key's macro no longer exists: nothing was sent
};

struct TransferResult {
  TransferStatus status = TransferStatus::Sent;
  std::size_t imageSize = 0;  // bytes of the image, or that it would have had
};

// Builds the image of a stored macro and sends it to slot (command 8, bank = slot,
// address = offset, at most 32 bytes a packet), the whole image writeCount times.
// alternate: the key index is an alternate one (10-13 count as 0-3 on a mouse).
TransferResult WriteMacroImage(device::DeviceLink& link, device::DeviceKind kind, std::uint8_t slot, int keyIndex,
                               const MacroData& stored, bool alternate = false, int writeCount = 1);

// A key that plays a macro, as collected while its key function was written.
struct MacroKey {
  int keyIndex = 0;
  std::string groupGuid;
  std::string macroGuid;
  std::uint8_t slot = 0;

  bool operator==(const MacroKey&) const = default;
};

struct TransferReport {
  std::size_t sent = 0;
  std::vector<MacroKey> tooLong;  // not written: too long for the device
  std::vector<MacroKey> missing;  // not written: the macro no longer exists
  std::vector<MacroKey> failed;   // the link failed

  bool allSent() const { return tooLong.empty() && missing.empty() && failed.empty(); }
  // kMacroTooLongMessage when a macro was too long; nullopt otherwise.
  std::optional<std::string_view> userMessage() const;
};

// One image per key, in the order given (WriteMacroImage for each).
TransferReport WriteAllMacroImages(device::DeviceLink& link, device::DeviceKind kind, std::span<const MacroKey> keys,
                                   const MacroLookup& lookup, bool alternate = false, int writeCount = 1);

// For DeviceLink::setMacroImageEncoder: unpacks the record's block and builds its
// device image; nullopt when too long.
device::MacroImageEncoder macroImageEncoder();

}  // namespace qel::macro
