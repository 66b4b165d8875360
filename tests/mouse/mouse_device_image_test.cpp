/*
 * Tests the conversion from the page's mouse model to a device image, and the encoding of that
 * image into command buffers. The code tables turn report-rate indices, colours and lift-off
 * settings into device codes. convertToImage fills the key list and key table, macro ids, power
 * values and each profile's DPI and lighting from a model. MouseCommandWriter then sends chosen
 * parts of one image over a virtual mouse link, and the tests read back its command record and
 * memory. One image is reused across convertToImage calls and writer sends, so a value left by one
 * step can show in the next.
 */
#include "mouse/mouse_device_image.h"

#include <gtest/gtest.h>

#include "mouse/apply_rig.h"
#include "mouse/mouse_commands.h"

namespace qel::mouse {
namespace {

using test::Bytes;

// Report-rate indices 0 to 3 map to codes 8, 4, 2 and 1, and any other index gives 8.
// reportRateIndex inverts only those four codes, so 3, which is not a code, gives -1.
TEST(MouseDeviceImage, CodeTables) {
  EXPECT_EQ(reportRateCode(3), 1);
  EXPECT_EQ(reportRateCode(2), 2);
  EXPECT_EQ(reportRateCode(1), 4);
  EXPECT_EQ(reportRateCode(0), 8);
  EXPECT_EQ(reportRateCode(4), 8);
  EXPECT_EQ(reportRateCode(-1), 8);
  for (int index = 0; index < 4; ++index) EXPECT_EQ(reportRateIndex(reportRateCode(index)), index);
  EXPECT_EQ(reportRateIndex(3), -1);

  // The three low bytes are reversed and the top byte is dropped: 0xFF112233 becomes 0x00332211.
  EXPECT_EQ(deviceColour(0xFF112233), 0x00332211u);
  EXPECT_EQ(deviceColour(0x00ABCDEF), 0x00EFCDABu);

  struct LiftOff {
    int chip, lod, code;
  };
  // Chip 6 passes lod 0 and 5 through but maps 1 to 2. Chip 7 maps 0 to 2, 1 to 3 and 4 to 4.
  // Chips 9 and 0 give 0 for the lods listed.
  for (const auto& c : {LiftOff{6, 0, 0}, LiftOff{6, 1, 2}, LiftOff{6, 5, 5}, LiftOff{7, 0, 2}, LiftOff{7, 1, 3},
                        LiftOff{7, 4, 4}, LiftOff{9, 0, 0}, LiftOff{9, 1, 0}, LiftOff{0, 1, 0}}) {
    EXPECT_EQ(liftOffCode(c.chip, c.lod), c.code) << c.chip << " " << c.lod;
  }
}

TEST(MouseDeviceImage, ConvertsTheFilledModel) {
  test::MouseFolder folder;
  MouseModel model = folder.filled();
  model.pageSettings.straightLineCorrectEn = 1;
  model.pageSettings.rippleCtrlEn = 1;
  model.pageSettings.savePowerSelect = 1;
  model.lighting[1][0].brightness = 5;
  model.lighting[2][1].brightness = 0;
  model.lighting[1][0].colours[1].enabled = 0;
  model.lighting[1][0].colours.resize(3);
  // Profile 2's seventh button gets value 125 and two macro ids. The image keys these by profile
  // and key number and holds the ids in the other order.
  model.bindings[2]["btn_MouseKey_Click6"] = {0, 125, "InitNull", "{M}", "{G}"};

  MouseDeviceImage image;
  convertToImage(model, image);
  EXPECT_EQ(image.keyList, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(image.keyTable[0][1], 3);
  EXPECT_EQ(image.keyTable[2][6], 125);
  EXPECT_EQ(image.keyTable[0][7], 0);
  EXPECT_EQ(image.macroIds.at({2, 6}), (MacroIds{"{G}", "{M}"}));
  // Setting both the line-correction flag and the ripple flag gives 3.
  EXPECT_EQ(image.power.lineRipple, 3);
  EXPECT_EQ(image.power.liftOffCode, 2);
  EXPECT_EQ(image.power.sleepTime, 10);
  EXPECT_EQ(image.profiles[0].dpi[0], (DpiLevelImage{1, 8, 0, 0x000000FF}));
  EXPECT_EQ(image.profiles[2].dpi[0].value1, 4);
  EXPECT_EQ(image.profiles[0].reportRateCode, 1);
  // The 0x40 bit in each mode code comes from savePowerSelect = 1.
  EXPECT_EQ(image.profiles[0].lighting.modeCode, 0x83 | 0x40);
  EXPECT_EQ(image.profiles[1].lighting.modeCode, 0x81 | 0x40);
  // The brightness code is 6 minus the brightness. Profile 1's mode 0 at brightness 5 gives 1, and
  // profile 2's mode 1 at brightness 0 gives 6.
  EXPECT_EQ(image.profiles[1].lighting.brightnessCode, 1);
  EXPECT_EQ(image.profiles[0].lighting.brightnessCode, 5);
  EXPECT_EQ(image.profiles[2].lighting.brightnessCode, 6);
  // With colour 1 of three switched off, bits 0 and 2 remain, giving 0x05. The slot past the
  // resized list reads 0.
  EXPECT_EQ(image.profiles[1].lighting.colourEnableBits, 0x05);
  EXPECT_EQ(image.profiles[1].lighting.colours[3], 0u);
  EXPECT_EQ(image.lightingModeMask, 0x57);
  EXPECT_EQ(image.stamps, model.description.stamps);
}

TEST(MouseDeviceImage, ButtonNumbersFromTheDescription) {
  MouseModel model;
  model.description.keyNum = 20;  // more than the 12 numbered buttons
  model.description.buttonNumbers = {3, 1, 0, 17, 16, 2, 0, 0, 0, 0, 0, 12};
  for (int i = 0; i < kButtonCount; ++i) model.bindings[0][buttonName(i)].value = 40 + i;
  MouseDeviceImage image;
  convertToImage(model, image);
  // Each button number n becomes key n-1, and 0 becomes -1. 17 also gives -1 while 16 gives 15.
  // Button i's value 40+i lands in the column its number names, so button 4 (number 16) puts 44 in
  // column 15.
  EXPECT_EQ(image.keyList, (std::vector<int>{2, 0, -1, -1, 15, 1, -1, -1, -1, -1, -1, 11}));
  EXPECT_EQ(image.keyTable[0][2], 40);
  EXPECT_EQ(image.keyTable[0][15], 44);
  EXPECT_EQ(image.keyTable[0][11], 51);
}

TEST(MouseDeviceImage, LightingModeWithoutCodeKeepsThePreviousOne) {
  MouseModel model;
  model.description.lightingModes = {{0, 0x81}, {3, 0x85}};
  for (auto& mode : model.lighting[0]) mode.currentMode = 3;
  MouseDeviceImage image;
  convertToImage(model, image);
  // Mode 3 has a code in the description, so 0x85 is used.
  EXPECT_EQ(image.profiles[0].lighting.modeCode, 0x85);
  for (auto& mode : model.lighting[0]) mode.currentMode = 5;
  model.lighting[0][5].brightness = 2;
  convertToImage(model, image);
  // Mode 5 has no code, so the image keeps 0x85 from the previous call on the same image, while
  // brightness 2 still becomes code 4.
  EXPECT_EQ(image.profiles[0].lighting.modeCode, 0x85);
  EXPECT_EQ(image.profiles[0].lighting.brightnessCode, 4);
  // A mode index outside 0-13 leaves the profile's lighting alone.
  for (auto& mode : model.lighting[0]) mode.currentMode = 14;
  convertToImage(model, image);
  EXPECT_EQ(image.profiles[0].lighting.brightnessCode, 4);
}

// The command buffer by position, as each kind leaves it; bytes a kind does not name
// keep what the command before left there.
TEST(MouseDeviceImage, CommandBufferPositions) {
  test::VirtualMouse mouse;
  MouseDeviceImage image;
  MacroSnapshot macros;
  MacroImageBuilder builder;
  MouseCommandWriter writer(*mouse.link, image, macros, builder);
  // Copies count bytes, starting at from, out of the mouse-kind command record.
  const auto buffer = [&](std::size_t from, std::size_t count) {
    const auto bytes = mouse.link->commandRecord(device::DeviceKind::Mouse).bytes();
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
  };

  // Level 7 is disabled, yet its third field still counts in the packed word checked below.
  image.profiles[1].dpi[0] = {1, 0x1234, 2, 0x00332211};
  image.profiles[1].dpi[2] = {1, 7, 3, 0};
  image.profiles[1].dpi[7] = {0, 9, 1, 0};
  image.profiles[1].currentDpiLevel = 2;
  writer.send(device::op::kTable, 1);
  EXPECT_EQ(buffer(0, 1), Bytes{6});
  // Levels 0 and 2 are enabled, giving mask 0x05. Each level's second field sits four bytes apart
  // from offset 8, low byte first, so level 2's 7 is at 16.
  EXPECT_EQ(buffer(4, 1), Bytes{0x05});
  EXPECT_EQ(buffer(8, 4), (Bytes{0x34, 0x12, 0, 0}));
  EXPECT_EQ(buffer(16, 4), (Bytes{7, 0, 0, 0}));
  // The current level is stored counting from 1: 2 becomes 3.
  EXPECT_EQ(buffer(40, 1), Bytes{3});
  // 2 + 3 x 4^2 + 1 x 4^7
  EXPECT_EQ(buffer(44, 4), (Bytes{0x32, 0x40, 0, 0}));
  // The mouse's memory for op 0x06 holds the mask, then the current level, then level 0's value.
  EXPECT_EQ(mouse.read(0x06, 0, 0, 0, 4), (Bytes{0x05, 3, 0x34, 0x12}));

  writer.send(device::op::kColours, 1);
  // The colour op writes level 0's colour 0x00332211 as bytes 0x11, 0x22, 0x33.
  EXPECT_EQ(buffer(4, 4), (Bytes{0x11, 0x22, 0x33, 0x00}));

  image.profiles[0].lighting = {0x83, 1, 2, 3, 0x7F, {0x00332211}};
  image.lightingModeMask = 0x0157;
  writer.send(device::op::kLighting, 0);
  // Position 5 is the layout's unused byte: it keeps the colours' 0x22.
  EXPECT_EQ(buffer(0, 16), (Bytes{9, 0, 0, 0, 0x83, 0x22, 2, 3, 1, 0x7F, 0x57, 0x01, 0x11, 0x22, 0x33, 0}));

  image.power = {7, 9, 2, 3, 0};
  image.stamps = {0x0102, 0x0304, 0x0506, 0x0708};
  writer.send(device::op::kPower, 2, device::power::kStamp);
  // For the stamp subcommand each stamp is written low byte first from position 6, and the mouse
  // stores profile 2's stamp, 0x0506.
  EXPECT_EQ(buffer(0, 14), (Bytes{2, 1, 0, 0, 2, 0x22, 0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07}));
  EXPECT_EQ(mouse.memory().stamp(2), 0x0506);
  writer.send(device::op::kPower, 2, device::power::kSleepTime);
  // The sleep time of 7 minutes is sent in seconds: 420 is 0x01A4.
  EXPECT_EQ(buffer(14, 2), (Bytes{0xA4, 0x01}));
  writer.send(device::op::kPower, 2, device::power::kPowerDownTime);
  // The power-down time of 9 is sent the same way: 540 is 0x021C.
  EXPECT_EQ(buffer(16, 2), (Bytes{0x1C, 0x02}));
  writer.send(device::op::kPower, 2, device::power::kLineRipple);
  EXPECT_EQ(buffer(18, 1), Bytes{2});
  writer.send(device::op::kPower, 2, device::power::kLiftOff);
  EXPECT_EQ(buffer(19, 1), Bytes{3});
  writer.send(device::op::kPower, 2, device::power::kSelectProfile);
  EXPECT_EQ(buffer(0, 5), (Bytes{2, 2, 0, 0, 2}));
  EXPECT_EQ(mouse.memory().currentProfile(), 2);
  const auto before = mouse.memory().packetCount();
  // An unknown power subcommand makes send return 0, and no packet reaches the mouse.
  EXPECT_EQ(writer.send(device::op::kPower, 2, 7), 0);
  EXPECT_EQ(mouse.memory().packetCount(), before);

  image.profiles[2].reportRateCode = 4;
  writer.send(device::op::kReportRate, 2);
  // Report-rate code 4 goes to position 4, and the mouse keeps it for profile 2.
  EXPECT_EQ(buffer(0, 5), (Bytes{3, 7, 0, 0, 4}));
  EXPECT_EQ(mouse.read(0x03, 2, 0, 0, 1), Bytes{4});

  image.keyTable[2][9] = 32;
  image.currentKeyNumber = 9;
  writer.send(device::op::kKey, 2);
  // Key 9 is named at position 4. The bytes that follow are the device's form of function 32, not
  // the raw value.
  EXPECT_EQ(buffer(0, 16), (Bytes{4, 7, 0, 0, 9, 0, 4, 0xE9, 0, 0, 6, 5, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace qel::mouse
