/*
 * Applies the lighting panel's rules to a profile's LED mode records and converts the selected
 * mode into the bytes of the lighting command. Modes whose table code is one of the two
 * single-colour codes allow one slot in use. For them a SingleColourChoice remembers the slot:
 * showLighting, chooseSingleColourSlot and takeReportedLighting write it, and buildLightingData
 * reads it. The set functions change the record of the currently selected mode, so chooseMode must
 * run first when another mode is to be edited.
 */
#include "keyboard/keyboard_lighting.h"

#include "device/apply_rules.h"
#include "device/command_table.h"
#include "platform/text.h"

namespace qel::keyboard {
namespace {

bool validSlot(int slot) { return slot >= 0 && slot < kColourSlots; }

LedModeRecord& selectedRecord(LedProfile& lighting) { return lighting[selectedMode(lighting)]; }

}  // namespace

std::optional<int> singleColourIndex(const LightingModeTable& table, int mode) {
  const auto found = table.find(mode);
  if (found == table.end()) return std::nullopt;
  if (found->second == kSingleColourCodeA) return 0;
  if (found->second == kSingleColourCodeB) return 1;
  return std::nullopt;
}

int chosenSlot(const LedModeRecord& record, const SingleColourChoice& choice, int singleIndex) {
  // A remembered slot outside 0 ... kColourSlots-1 is ignored. Otherwise the highest flagged slot
  // wins: flags on slots 1 and 4 give 4. With no slot flagged, slot 0 is used.
  if (const auto& remembered = choice.slot[singleIndex]; remembered && validSlot(*remembered)) return *remembered;
  for (int i = kColourSlots - 1; i >= 0; --i) {
    if (record.colours[i].flag != 0) return i;
  }
  return 0;
}

LightingData buildLightingData(const LedProfile& lighting, const LightingModeTable& table,
                               const SingleColourChoice& choice, std::uint8_t previousModeCode) {
  const int mode = selectedMode(lighting);
  const LedModeRecord& record = lighting[mode];
  LightingData data;
  const auto code = table.find(mode);
  // A mode missing from the table keeps the caller's previous code rather than sending 0.
  data.modeCode = code != table.end() ? code->second : previousModeCode;
  data.brightness = static_cast<std::uint8_t>(6 - record.brightness);
  data.speed = static_cast<std::uint8_t>(record.speed & 0xFF);
  data.direction = static_cast<std::uint8_t>(record.direction);
  const auto single = singleColourIndex(table, mode);
  // In a single-colour mode only the chosen slot sets its mask bit, whatever the flags say. In
  // other modes each flagged slot does, e.g. flags on slots 0 and 2 give mask 0b101 = 5.
  const int chosen = single ? chosenSlot(record, choice, *single) : -1;
  for (int i = 0; i < kColourSlots; ++i) {
    const bool inUse = single ? i == chosen : record.colours[i].flag != 0;
    if (inUse) data.colourMask = static_cast<std::uint8_t>(data.colourMask | 1u << i);
    data.colours[i] =
        static_cast<std::int32_t>(device::deviceColour(static_cast<std::uint32_t>(record.colours[i].colour)));
  }
  return data;
}

bool modeSettingsReachDevice(const LightingModeTable& table, int mode) {
  const auto found = table.find(mode);
  return found != table.end() && device::lightingArea(found->second) != 0;
}

std::array<ModeOffer, kModeCount> offerModes(const LightingModeLists& lists) {
  std::array<ModeOffer, kModeCount> offers;
  for (int i = 0; i < kModeCount; ++i) {
    const auto found = lists.find(i);
    if (found == lists.end()) continue;
    offers[i].listed = true;
    const auto& fields = found->second;
    // A control name needs a present, non-empty field 1; field 3 is consulted only then and only
    // when at least three fields exist.
    if (!fields.empty() && !fields[0].empty()) {
      offers[i].controlName = fields[0];
      offers[i].showControl = fields.size() > 2 && parseLeadingInt(fields[2]) != 0;
    }
  }
  return offers;
}

LightingView showLighting(const LedProfile& lighting, const LightingModeTable& table, SingleColourChoice& choice) {
  LightingView view;
  view.mode = selectedMode(lighting);
  const LedModeRecord& record = lighting[view.mode];
  const auto single = singleColourIndex(table, view.mode);
  view.singleColour = single.has_value();
  for (int i = 0; i < kColourSlots; ++i) {
    view.colours[i] = record.colours[i].colour;
    const bool inUse = record.colours[i].flag != 0;
    // Single-colour modes leave the check and enable arrays false and report one selected slot
    // instead. The last flagged slot wins and is written into the choice; with none flagged,
    // neither is set.
    if (!single) {
      view.slotChecked[i] = inUse;
      view.slotEnabled[i] = inUse;
    } else if (inUse) {
      view.selectedSlot = i;
      choice.slot[*single] = i;
    }
  }
  view.brightness = record.brightness;
  view.speed = record.speed;
  view.direction = record.direction;
  view.settingsReachDevice = modeSettingsReachDevice(table, view.mode);
  return view;
}

void chooseMode(LedProfile& lighting, int mode) {
  // The selection is stored in record 0's selection field; values outside 0 ... kModeCount-1 are
  // ignored.
  if (mode >= 0 && mode < kModeCount) lighting[0].selection = mode;
}

void setSlotColour(LedProfile& lighting, int slot, int colour) {
  if (validSlot(slot)) selectedRecord(lighting).colours[slot].colour = colour;
}

void setSlotFlag(LedProfile& lighting, int slot, bool inUse) {
  if (validSlot(slot)) selectedRecord(lighting).colours[slot].flag = inUse ? 1 : 0;
}

void chooseSingleColourSlot(LedProfile& lighting, const LightingModeTable& table, SingleColourChoice& choice,
                            int slot) {
  // The slot is flagged even outside a single-colour mode. Only in a single-colour mode is the
  // previously remembered slot unflagged, leaving one slot in use.
  if (!validSlot(slot)) return;
  LedModeRecord& record = selectedRecord(lighting);
  record.colours[slot].flag = 1;
  const auto single = singleColourIndex(table, selectedMode(lighting));
  if (!single) return;
  const auto previous = choice.slot[*single];
  if (previous && validSlot(*previous) && *previous != slot) record.colours[*previous].flag = 0;
  choice.slot[*single] = slot;
}

void setBrightness(LedProfile& lighting, int value) { selectedRecord(lighting).brightness = value; }
void setSpeed(LedProfile& lighting, int value) { selectedRecord(lighting).speed = value; }
void setDirection(LedProfile& lighting, int optionIndex) { selectedRecord(lighting).direction = optionIndex; }

bool takeReportedLighting(LedProfile& lighting, const LightingModeTable& table, SingleColourChoice& choice,
                          std::uint8_t modeCode, std::uint8_t mask) {
  // The first table entry whose code matches decides the mode; later matches are not looked at.
  for (const auto& [mode, code] : table) {
    if (code != modeCode) continue;
    chooseMode(lighting, mode);
    if (const auto single = singleColourIndex(table, mode)) {
      // Only the highest set bit survives, because bits >> i equals 1 only at that bit. Mask 0x05
      // gives 5, 2 and 1 for i = 0, 1 and 2, so slot 2 alone is chosen. A zero mask unflags every
      // slot and leaves the choice empty.
      const unsigned bits = mask & 0x7Fu;
      choice.slot[*single].reset();
      for (int i = 0; i < kColourSlots; ++i) {
        const bool chosen = (bits >> i) == 1;
        lighting[mode].colours[i].flag = chosen ? 1 : 0;
        if (chosen) choice.slot[*single] = i;
      }
    }
    return true;
  }
  return false;
}

}  // namespace qel::keyboard
