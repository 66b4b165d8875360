#pragma once
// The lighting panel's rules and the conversion of a profile's lighting into the data
// of the lighting command. Everything here works on the plain records; the page binds
// its controls to these functions.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "keyboard/keyboard_records.h"
#include "knowledge/device_feature.h"

namespace qel::keyboard {

inline constexpr std::uint8_t kSingleColourCodeA = 0x81;
inline constexpr std::uint8_t kSingleColourCodeB = 0x84;

// What the lighting command carries for one profile.
struct LightingData {
  std::uint8_t modeCode = 0;
  std::uint8_t brightness = 0;                       // 6 - "brightnessvalue": 0 ... 5 become 6 ... 1
  std::uint8_t speed = 0;                            // low byte of "frequencyvalue"
  std::uint8_t direction = 0;                        // "directionsel"
  std::array<std::int32_t, kColourSlots> colours{};  // 0xBBGGRR: red in the low byte
  std::uint8_t colourMask = 0;                       // bit i: slot i in use

  bool operator==(const LightingData&) const = default;
};

// The slot the page has chosen for each of the two single-colour modes (0x81, 0x84).
struct SingleColourChoice {
  std::array<std::optional<int>, 2> slot;
};

// Index 0 or 1 of the single-colour mode that page mode m is, or nullopt for any other mode.
std::optional<int> singleColourIndex(const LightingModeTable& table, int mode);

// The slot a single-colour mode uses: the remembered choice, else the highest slot in
// use, else slot 0.
int chosenSlot(const LedModeRecord& record, const SingleColourChoice& choice, int singleIndex);

// The lighting data of a profile. previousModeCode stays when the selected mode has no code.
LightingData buildLightingData(const LedProfile& lighting, const LightingModeTable& table,
                               const SingleColourChoice& choice, std::uint8_t previousModeCode = 0);

// --- Offering modes ("LEDEN"). ---
struct ModeOffer {
  bool listed = false;       // the mode appears in "btn_KBLed_LedMode"
  std::string controlName;   // field 1 of the list, when not empty
  bool showControl = false;  // field 3 read as a non-zero number
};
std::array<ModeOffer, kModeCount> offerModes(const LightingModeLists& lists);

// --- Showing a mode: what the panel's controls display. ---
struct LightingView {
  int mode = 0;  // selected item of "btn_KBLed_LedMode"
  bool singleColour = false;
  std::array<int, kColourSlots> colours{};       // backgrounds of "btn_KBLed_ColVal%d" (0xRRGGBB)
  std::array<bool, kColourSlots> slotChecked{};  // "chk_KBLed_ColEn%d" (other modes)
  std::array<bool, kColourSlots> slotEnabled{};  // "btn_KBLed_ColVal%d" enabled (other modes)
  std::optional<int> selectedSlot;               // "opt_KBLed_ColSel%d" (single-colour modes)
  int brightness = 0;
  int speed = 0;
  int direction = 0;  // option index in "KBLedDirtect"
  // False for a mode whose colours, brightness, speed and direction no packet carries
  // (the lighting command has no settings area for its code): the panel does not offer them.
  bool settingsReachDevice = true;
};

// Whether the lighting command carries a mode's colours, brightness, speed and
// direction: only codes that name a settings area do; a mode the table lacks has none.
bool modeSettingsReachDevice(const LightingModeTable& table, int mode);
// The panel for the profile's selected mode; remembers the single-colour choice as
// the slots in use are met (the last one wins).
LightingView showLighting(const LedProfile& lighting, const LightingModeTable& table, SingleColourChoice& choice);

// --- Panel edits on the selected mode of a profile. ---
void chooseMode(LedProfile& lighting, int mode);
void setSlotColour(LedProfile& lighting, int slot, int colour);
void setSlotFlag(LedProfile& lighting, int slot, bool inUse);
// Option Q of "SingleColorGroup": slot Q in use; in a single-colour mode the previous
// choice is cleared and Q remembered.
void chooseSingleColourSlot(LedProfile& lighting, const LightingModeTable& table, SingleColourChoice& choice, int slot);
void setBrightness(LedProfile& lighting, int value);
void setSpeed(LedProfile& lighting, int value);
void setDirection(LedProfile& lighting, int optionIndex);

// The mode and colour-enable mask the keyboard reported: the mode whose code it is
// becomes the selected one and, in a single-colour mode, only the slot of the highest
// set bit of the low seven mask bits stays in use and becomes the remembered choice.
// False (nothing changed) when no mode has that code.
bool takeReportedLighting(LedProfile& lighting, const LightingModeTable& table, SingleColourChoice& choice,
                          std::uint8_t modeCode, std::uint8_t mask);

}  // namespace qel::keyboard
