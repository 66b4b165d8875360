/*
 * Turns the keyboard model into the device image and locates a button's entry in it.
 * buildKeyboardImage fills the key-table and scroll entries from the current profile's records
 * only, while lighting data is built for every profile, optionally taking mode codes from a
 * previous image. entryAddress maps a button name and record to a key-table or scroll index on the
 * normal or Fn layer. imageEntry resolves such an address against a built image, which undoes the
 * Fn offsets that entryAddress adds.
 */
#include "keyboard/keyboard_image.h"

namespace qel::keyboard {

std::optional<EntryAddress> entryAddress(std::string_view buttonName, const KeyRecord& record, bool fnLayer) {
  if (const auto control = scrollControlOf(buttonName)) {
    // Scroll controls are recognised by name before any position lookup; the Fn layer shifts the
    // index by kScrollFnOffset, which imageEntry subtracts again.
    return EntryAddress{EntryAddress::Kind::Scroll, static_cast<int>(*control) + (fnLayer ? kScrollFnOffset : 0)};
  }
  const auto index = keyIndexOfPosition(record.position);
  if (!index) return std::nullopt;
  return EntryAddress{EntryAddress::Kind::Key, *index + (fnLayer ? kLayerEntries : 0)};
}

KeyboardImage buildKeyboardImage(const KeyboardModel& model, const SingleColourChoice& choice,
                                 const KeyboardImage* previous) {
  KeyboardImage image;
  // An out-of-range currentProfile is treated as profile 0, both for the stored number and for
  // which key records are read.
  const int p = validProfile(model.currentProfile);
  image.currentProfile = static_cast<std::uint8_t>(p);
  image.stamps = model.description.stamps;
  image.lightingModes = model.description.lightingModes;
  image.lightingModeMask = model.description.lightingModeMask;
  for (int q = 0; q < kProfileCount; ++q) {
    const std::uint8_t previousCode = previous ? previous->lighting[q].modeCode : 0;
    image.lighting[q] = buildLightingData(model.working[q].lighting, image.lightingModes, choice, previousCode);
  }
  // Records are visited in the map's order, so when two buttons resolve to the same key index the
  // later one overwrites the earlier.
  for (const auto& [name, record] : model.working[p].keys) {
    if (const auto control = scrollControlOf(name)) {
      // Only the current profile's own scroll controls belong to its entries.
      if (name != scrollControlName(*control, p)) continue;
      image.scroll[0][static_cast<int>(*control)] = {record.normalCode, record.normalMacro};
      image.scroll[1][static_cast<int>(*control)] = {record.fnCode, record.fnMacro};
      continue;
    }
    const auto index = keyIndexOfPosition(record.position);
    if (!index) continue;
    image.keys[*index] = {record.normalCode, record.normalMacro};
    image.keys[*index + kLayerEntries] = {record.fnCode, record.fnMacro};
  }
  return image;
}

const ImageEntry& imageEntry(const KeyboardImage& image, const EntryAddress& address) {
  if (address.kind == EntryAddress::Kind::Scroll) {
    // The layer is decided first from the index, then the offset is removed to get the position
    // within that layer's array.
    const int layer = address.index >= kScrollFnOffset ? 1 : 0;
    return image.scroll[layer][address.index - layer * kScrollFnOffset];
  }
  return image.keys[address.index];
}

}  // namespace qel::keyboard
