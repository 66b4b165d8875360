/*
 * Checks how one onboard profile's lighting settings become the data sent to the keyboard, and how
 * they are read back. buildLightingData takes the mode chosen in entry 0 and maps it to a device
 * code through a mode table. It then packs that mode's brightness, speed, direction, colours and
 * colour mask. The modes whose codes are 0x81 and 0x84 are single-colour: they light one slot
 * only, and that slot is remembered per mode in a SingleColourChoice. showLighting, the set and
 * choose functions, and takeReportedLighting edit or read the same profile and choice, so the
 * tests chain them in the order a panel would.
 */
#include "keyboard/keyboard_lighting.h"

#include <gtest/gtest.h>

namespace qel::keyboard {
namespace {

// The shipped K87 codes: mode 0 is 0x81 and mode 3 is 0x84 (the single-colour modes).
LightingModeTable k87Modes() {
  LightingModeTable table;
  // Mode i gets code 0x81 + i for i from 0 to 11, so mode 2 is 0x83 and mode 5 is 0x86; modes 12
  // and 13 have no entry.
  for (int i = 0; i < 12; ++i) table[i] = static_cast<std::uint8_t>(0x81 + i);
  return table;
}

// Entry 0's selection names the current mode; each mode's own settings live in the entry at its
// index.
LedProfile profileWithMode(int mode) {
  LedProfile lighting{};
  lighting[0].selection = mode;
  return lighting;
}

TEST(KeyboardLighting, BrightnessIsSentUpsideDown) {
  // Each pair satisfies sent = 6 - stored: 0 goes out as 6, 5 as 1, and 3 stays 3.
  for (const auto& [stored, sent] : {std::pair{0, 6}, std::pair{5, 1}, std::pair{3, 3}}) {
    auto lighting = profileWithMode(2);
    lighting[2].brightness = stored;
    EXPECT_EQ(buildLightingData(lighting, k87Modes(), {}).brightness, sent) << stored;
  }
}

TEST(KeyboardLighting, DataOfTheSelectedMode) {
  auto lighting = profileWithMode(2);
  lighting[2].speed = 0x1203;  // only the low byte goes
  lighting[2].direction = 3;
  lighting[2].colours[0] = {1, 0x123456};
  lighting[2].colours[4] = {1, 0xFF0000};
  lighting[2].colours[5] = {0, 0x00FF00};
  const auto data = buildLightingData(lighting, k87Modes(), {});
  // Mode 2 maps to 0x81 + 2.
  EXPECT_EQ(data.modeCode, 0x83);
  EXPECT_EQ(data.speed, 0x03);
  EXPECT_EQ(data.direction, 3);
  // Red in the low byte: the little-endian bytes read red, green, blue.
  EXPECT_EQ(data.colours[0], 0x563412);
  // The byte order is swapped: 0xFF0000 leaves as 0x0000FF, while 0x00FF00 reads the same either
  // way.
  EXPECT_EQ(data.colours[4], 0x0000FF);
  EXPECT_EQ(data.colours[5], 0x00FF00);
  // Bits 0 and 4 are set for the two flagged slots; slot 5 still sends its colour but, with flag
  // 0, gets no bit.
  EXPECT_EQ(data.colourMask, 0x11);
}

TEST(KeyboardLighting, ModeWithoutCodeKeepsThePreviousCode) {
  auto lighting = profileWithMode(12);  // the K87 lacks modes 12 and 13
  // The last argument is the code already in use; mode 12 has no table entry, so that code is
  // kept.
  EXPECT_EQ(buildLightingData(lighting, k87Modes(), {}, 0x85).modeCode, 0x85);
  lighting[0].selection = 40;  // not a mode index: mode 0
  EXPECT_EQ(buildLightingData(lighting, k87Modes(), {}, 0x85).modeCode, 0x81);
}

TEST(KeyboardLighting, SingleColourModesUseExactlyTheChosenSlot) {
  auto lighting = profileWithMode(0);  // 0x81
  for (auto& slot : lighting[0].colours) slot.flag = 1;
  SingleColourChoice choice;
  choice.slot[0] = 3;
  // choice.slot[0] belongs to mode 0, the first single-colour mode, and slot 3 gives 1 << 3.
  EXPECT_EQ(buildLightingData(lighting, k87Modes(), choice).colourMask, 0x08);
  // Without a remembered choice: the highest slot in use, as showing the mode would choose.
  EXPECT_EQ(buildLightingData(lighting, k87Modes(), {}).colourMask, 0x40);
  lighting[0].colours = {};
  // With no flag set, the mask falls back to slot 0, giving 0x01.
  EXPECT_EQ(buildLightingData(lighting, k87Modes(), {}).colourMask, 0x01);
}

TEST(KeyboardLighting, ChoosingASingleColourSlotClearsThePreviousOne) {
  auto lighting = profileWithMode(3);  // 0x84
  SingleColourChoice choice;
  lighting[3].colours[2].flag = 1;
  // showLighting marks the mode as single-colour and picks slot 2, the only flagged one.
  const auto view = showLighting(lighting, k87Modes(), choice);
  EXPECT_TRUE(view.singleColour);
  EXPECT_EQ(view.selectedSlot, 2);
  chooseSingleColourSlot(lighting, k87Modes(), choice, 5);
  EXPECT_EQ(lighting[3].colours[2].flag, 0);
  EXPECT_EQ(lighting[3].colours[5].flag, 1);
  // Mode 3 is the second single-colour mode, so its choice sits in slot[1].
  EXPECT_EQ(choice.slot[1], 5);
  // Only slot 5 remains, giving 1 << 5.
  EXPECT_EQ(buildLightingData(lighting, k87Modes(), choice).colourMask, 0x20);

  // In any other mode the option only sets the flag.
  chooseMode(lighting, 2);
  lighting[2].colours[1].flag = 1;
  chooseSingleColourSlot(lighting, k87Modes(), choice, 4);
  EXPECT_EQ(lighting[2].colours[1].flag, 1);
  EXPECT_EQ(lighting[2].colours[4].flag, 1);
}

TEST(KeyboardLighting, WithoutSingleColourModesEveryModeUsesTheCheckboxes) {
  // Neither 0x81 nor 0x84 appears in this table, so no mode is single-colour.
  LightingModeTable table{{0, 0x82}, {1, 0x83}};
  auto lighting = profileWithMode(0);
  lighting[0].colours[1] = {1, 0x112233};
  lighting[0].colours[6] = {1, 0};
  SingleColourChoice choice;
  const auto view = showLighting(lighting, table, choice);
  EXPECT_FALSE(view.singleColour);
  EXPECT_TRUE(view.slotChecked[1]);
  // A slot is enabled by its flag even when its colour is 0.
  EXPECT_TRUE(view.slotEnabled[6]);
  EXPECT_FALSE(view.slotChecked[0]);
  EXPECT_EQ(view.colours[1], 0x112233);
  // Slots 1 and 6 give 0x02 | 0x40.
  EXPECT_EQ(buildLightingData(lighting, table, choice).colourMask, 0x42);
}

TEST(KeyboardLighting, PanelEditsChangeTheSelectedMode) {
  auto lighting = profileWithMode(4);
  setBrightness(lighting, 2);
  setSpeed(lighting, 3);
  setDirection(lighting, 1);
  setSlotColour(lighting, 6, 0xABCDEF);
  setSlotFlag(lighting, 6, true);
  setSlotFlag(lighting, 7, true);  // no such slot
  EXPECT_EQ(lighting[4].brightness, 2);
  EXPECT_EQ(lighting[4].speed, 3);
  EXPECT_EQ(lighting[4].direction, 1);
  EXPECT_EQ(lighting[4].colours[6], (ColourSlot{1, 0xABCDEF}));
  // Entry 0 keeps only its selection, so every edit went to mode 4's entry.
  EXPECT_EQ(lighting[0], profileWithMode(4)[0]);
}

TEST(KeyboardLighting, OfferModesFromTheLists) {
  LightingModeLists lists;
  lists[0] = {"HLayout_KBLed_Direction", "Static", "0"};
  lists[2] = {"HLayout_KBLed_Direction", "Wave", "1"};
  lists[5] = {"", "Spectrum", "1"};
  // The first field becomes controlName and the third decides showControl, "0" hiding it and "1"
  // showing it; an index with no entry is not listed.
  const auto offers = offerModes(lists);
  EXPECT_TRUE(offers[0].listed);
  EXPECT_EQ(offers[0].controlName, "HLayout_KBLed_Direction");
  EXPECT_FALSE(offers[0].showControl);
  EXPECT_TRUE(offers[2].showControl);
  EXPECT_FALSE(offers[1].listed);  // no entry: not in the mode list
  EXPECT_TRUE(offers[5].listed);
  EXPECT_TRUE(offers[5].controlName.empty());
}

TEST(KeyboardLighting, ReadingBackTheKeyboardsMode) {
  auto lighting = profileWithMode(2);
  SingleColourChoice choice;
  choice.slot[1] = 0;
  for (auto& slot : lighting[3].colours) slot.flag = 1;
  // 0x84 with mask bits 1 and 4: only the highest set bit stays.
  EXPECT_TRUE(takeReportedLighting(lighting, k87Modes(), choice, 0x84, 0x92));
  // 0x84 is code 0x81 + 3.
  EXPECT_EQ(selectedMode(lighting), 3);
  // Every flag of mode 3 was set beforehand; only slot 4's remains, and the choice for mode 3
  // follows it.
  for (int i = 0; i < kColourSlots; ++i) EXPECT_EQ(lighting[3].colours[i].flag, i == 4 ? 1 : 0) << i;
  EXPECT_EQ(choice.slot[1], 4);

  // Other modes take only the mode.
  lighting[5].colours[1].flag = 1;
  EXPECT_TRUE(takeReportedLighting(lighting, k87Modes(), choice, 0x86, 0x00));
  EXPECT_EQ(selectedMode(lighting), 5);
  // 0x86 is not a single-colour code, so mode 5's flags are left as they were.
  EXPECT_EQ(lighting[5].colours[1].flag, 1);

  // 0x99 matches no mode in the table, so the call returns false and the selection stays 5.
  EXPECT_FALSE(takeReportedLighting(lighting, k87Modes(), choice, 0x99, 0x01));
  EXPECT_EQ(selectedMode(lighting), 5);
}

}  // namespace
}  // namespace qel::keyboard
