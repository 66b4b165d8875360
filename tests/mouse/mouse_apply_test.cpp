#include "mouse/mouse_apply.h"

#include <gtest/gtest.h>

#include "knowledge/device_feature_keys.h"
#include "macro/macro_image.h"
#include "messaging/messages.h"
#include "mouse/apply_rig.h"
#include "mouse/mouse_commands.h"
#include "mouse/mouse_config_file.h"
#include "platform/ini_profile.h"
#include "support/transcript.h"

namespace qel::mouse {
namespace {

using test::ApplyRig;
using test::Bytes;
using test::repeat;

// The packets of a full write of the shipped M7 configuration ("WriteTimes" 3, seven
// buttons), without the two reads before it and the stamp after it.
std::vector<std::string> fullWritePackets(bool buttonsFirst = false) {
  std::vector<std::string> out;
  if (buttonsFirst) repeat(out, {"04/00"}, 21);
  repeat(out, {"02/02"}, 3);
  repeat(out, {"02/01"}, 3);
  repeat(out, {"03/00"}, 3);
  repeat(out, {"04/00"}, 21);
  repeat(out, {"06/00"}, 3);
  repeat(out, {"07/00"}, 3);
  repeat(out, {"09/00", "09/00"}, 3);
  for (const char* sub : {"02/03", "02/04", "02/05", "02/06"}) repeat(out, {sub}, 3);
  return out;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(MouseApply, FullWriteOfTheShippedConfiguration) {
  ApplyRig rig;
  const auto result = rig.run(ApplyRig::full());
  EXPECT_TRUE(result.fullCheck);
  EXPECT_TRUE(result.fullWrite);
  EXPECT_FALSE(result.stampsMatched);
  EXPECT_EQ(result.commandsFailed, 0);

  std::vector<std::string> expected{"82/02", "82/01"};
  expected = concat(expected, fullWritePackets());
  repeat(expected, {"02/01"}, 3);
  EXPECT_EQ(rig.mouse.commands(), expected);

  auto& mouse = rig.mouse;
  EXPECT_EQ(mouse.memory().currentProfile(), 0);
  // The stamp drawn after the write, in the mouse and in the description file.
  EXPECT_EQ(mouse.memory().stamp(0), 1000);
  EXPECT_EQ(readStamps(rig.folder.folder)[0], 1000);
  EXPECT_EQ(rig.model.description.stamps[0], 1000);
  // Report rate index 3: 1 ms.
  EXPECT_EQ(mouse.read(0x03, 0, 0, 0, 1), Bytes{1});
  // Buttons 1-7: left, right, middle, the side buttons, DPI up and down.
  EXPECT_EQ(mouse.read(0x04, 0, 0, 0, 32), (Bytes{1, 0x01, 0, 0, 1, 0x02, 0, 0, 1, 0x04, 0, 0, 1, 0x08, 0, 0,
                                                  1, 0x10, 0, 0, 8, 1,    0, 0, 8, 2,    0, 0, 0, 0,    0, 0}));
  // DPI: levels 0-5 on, level 1 current, steps 4 ... 100 as their first row values.
  EXPECT_EQ(mouse.read(0x06, 0, 0, 0, 20),
            (Bytes{0x3F, 2, 8, 0, 16, 0, 32, 0, 64, 0, 96, 0, 128, 0, 160, 0, 200, 0, 0, 0}));
  // DPI colours red, green, blue, yellow, cyan, magenta, white, orange (0xFF7F00).
  EXPECT_EQ(mouse.read(0x07, 0, 0, 0, 24),
            (Bytes{0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
                   0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x00}));
  // Lighting: mode 2 (code 0x83) with the mask of codes 0x81, 0x82, 0x83, 0x85, 0x87;
  // its area 3 holds speed 2, direction 0, brightness code 5, colours 0-3 on.
  Bytes first(25, 0);
  first[0] = 0x83;
  first[1] = 0x57;
  EXPECT_EQ(mouse.read(0x09, 0, 0, 0, 25), first);
  EXPECT_EQ(mouse.read(0x09, 0, 0, 75, 25),
            (Bytes{2,    0,    5,    0x0F, 0x00, 0xFF, 0x00, 0x7F, 0xFF, 0x00, 0xFF, 0xFF, 0x00,
                   0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x8B, 0xFF}));
  // Power and sensor: 10 min sleep, 30 min power-down, no correction, chip 7 lift-off 2.
  EXPECT_EQ(mouse.read(0x02, -1, 3, 0, 2), (Bytes{0x58, 0x02}));
  EXPECT_EQ(mouse.read(0x02, -1, 4, 0, 2), (Bytes{0x08, 0x07}));
  EXPECT_EQ(mouse.read(0x02, -1, 5, 0, 1), Bytes{0});
  EXPECT_EQ(mouse.read(0x02, -1, 6, 0, 1), Bytes{2});

  // The files: working file and DPI steps saved; progress on and off, no macro page
  // refresh after a full write; the status timer started again.
  EXPECT_TRUE(std::filesystem::exists(rig.folder.config()));
  EXPECT_EQ(ini::readString(rig.folder.feature(), "ChipReset7", "profile0"), "4,8,16,32,48,64,80,100");
  EXPECT_EQ(rig.hub.summary(),
            (std::vector<std::tuple<int, std::int64_t, std::int64_t>>{{msg::kApplyProgress, msg::progress::kShow, 1},
                                                                      {msg::kApplyProgress, msg::progress::kHide, 1}}));
  ASSERT_EQ(rig.hub.timers().size(), 1u);
  EXPECT_EQ(rig.hub.timers()[0].id, timer::kMouseStatus);
  EXPECT_EQ(rig.hub.timers()[0].interval, std::chrono::milliseconds(20000));
}

// Every byte of a full apply of the shipped M7 files, reads included, as recorded
// before the command table replaced the per-operation code.
TEST(MouseApply, FullWriteSendsTheRecordedTranscript) {
  ApplyRig rig;
  rig.run(ApplyRig::full());
  const auto log = rig.mouse.memory().packetLog();
  EXPECT_EQ(log, qel::test::readTranscript("tests/mouse/data/full_apply_m7.hex"));
}

TEST(MouseApply, ACableConnectionWritesEachStepOnce) {
  ApplyRig rig;
  auto job = rig.job(ApplyRig::full());
  job.connectionByte = 1;
  runMouseApply(*rig.mouse.link, std::move(job));
  std::vector<std::string> expected{"82/02", "82/01", "02/02", "02/01", "03/00"};
  repeat(expected, {"04/00"}, 7);
  expected.insert(expected.end(), {"06/00", "07/00", "09/00", "09/00", "02/03", "02/04", "02/05", "02/06", "02/01"});
  EXPECT_EQ(rig.mouse.commands(), expected);
}

TEST(MouseApply, UnchangedStampsWriteNothingButTheStamp) {
  ApplyRig rig;
  rig.run(ApplyRig::full());
  const auto before = rig.mouse.memory().packetCount();
  const auto memoryBefore = rig.mouse.memory().dump()["regions"];

  const auto result = rig.run(ApplyRig::full());
  EXPECT_TRUE(result.stampsMatched);
  EXPECT_FALSE(result.fullWrite);
  std::vector<std::string> expected{"82/02", "82/01"};
  repeat(expected, {"02/01"}, 3);
  EXPECT_EQ(rig.mouse.commands(before), expected);
  EXPECT_EQ(rig.mouse.memory().stamp(0), 1001);
  EXPECT_EQ(readStamps(rig.folder.folder)[0], 1001);
  // Only the stamp region changed.
  auto regions = rig.mouse.memory().dump()["regions"];
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (regions[i]["command"] == 2 && regions[i]["bank"] == 1) continue;
    EXPECT_EQ(regions[i], memoryBefore[i]);
  }

  // A pending profile change is the only other thing sent.
  const auto second = rig.mouse.memory().packetCount();
  rig.run(ApplyRig::full({.profileChangePending = true}));
  expected = {"82/02", "82/01"};
  repeat(expected, {"02/02"}, 3);
  expected.insert(expected.end(), {"89/00", "89/00", "86/00", "83/00"});
  repeat(expected, {"02/01"}, 3);
  EXPECT_EQ(rig.mouse.commands(second), expected);
}

TEST(MouseApply, ForcedAndAllProfileWrites) {
  ApplyRig rig;
  rig.run(ApplyRig::full());
  const auto before = rig.mouse.memory().packetCount();
  rig.run(ApplyRig::full({.force = true, .allProfiles = true}));
  std::vector<std::string> expected{"82/02", "82/01"};
  expected = concat(expected, fullWritePackets(true));
  repeat(expected, {"02/01"}, 3);
  EXPECT_EQ(rig.mouse.commands(before), expected);
  // Stamps for profiles 0-2 were drawn; the mouse is told the current profile's.
  EXPECT_EQ(readStamps(rig.folder.folder), (ConfigStamps{1001, 1002, 1003, rig.model.description.stamps[3]}));
  EXPECT_EQ(rig.mouse.memory().stamp(0), 1001);
}

TEST(MouseApply, AMouseThatDoesNotAnswerGetsTheWholeProfile) {
  ApplyRig rig;
  rig.mouse.memory().setFaults({.zeroLengthForever = true});
  const auto result = rig.run(ApplyRig::full({.followMouse = true}));
  EXPECT_TRUE(result.fullWrite);
  EXPECT_FALSE(result.mouseProfile);
  EXPECT_EQ(rig.model.main.currentProfile, 0);
  std::vector<std::string> expected;
  repeat(expected, {"82/02"}, 5);
  repeat(expected, {"82/01"}, 5);
  expected = concat(expected, fullWritePackets());
  repeat(expected, {"02/01"}, 3);
  EXPECT_EQ(rig.mouse.commands(), expected);
}

TEST(MouseApply, FollowingTheMouseTakesItsProfileAndValues) {
  ApplyRig rig;
  // The mouse already holds profile 2 as written, and has moved to lighting mode 4,
  // DPI level 3 and the 2 ms report rate on its own.
  auto atTwo = ApplyRig::full();
  atTwo.profile = 2;
  rig.run(atTwo);
  auto& record = rig.mouse.link->commandRecord(device::DeviceKind::Mouse);
  record.clear();
  record.operation = device::op::kLighting;
  record.lighting.mode = 0x87;
  ASSERT_TRUE(rig.mouse.link->DeviceWrite(device::DeviceKind::Mouse));
  record.clear();
  record.operation = device::op::kTable;
  record.table.secondHead = 4;
  ASSERT_TRUE(rig.mouse.link->DeviceWrite(device::DeviceKind::Mouse));
  record.clear();
  record.operation = device::op::kReportRate;
  record.triple.f1 = 2;
  ASSERT_TRUE(rig.mouse.link->DeviceWrite(device::DeviceKind::Mouse));

  rig.model.main.currentProfile = 0;
  auto request = ApplyRig::full({.followMouse = true});
  request.profile = 0;
  const auto result = rig.run(request);
  EXPECT_TRUE(result.stampsMatched);
  ASSERT_EQ(result.mouseProfile, 2);
  EXPECT_EQ(rig.model.main.currentProfile, 2);
  EXPECT_EQ(result.lightingMode, 4);
  EXPECT_EQ(rig.model.currentLightMode(2), 4);
  EXPECT_EQ(rig.model.profiles[2].currentDpiLevel, 3);
  EXPECT_EQ(rig.model.profiles[2].reportRate, 2);
  EXPECT_EQ(result.lightingModeShown, 4);
  // The working file holds what was read back.
  MouseModel saved;
  ASSERT_TRUE(loadMouseConfig(rig.folder.folder, saved));
  EXPECT_EQ(saved.profiles[2].currentDpiLevel, 3);
  EXPECT_EQ(saved.main.currentProfile, 2);
}

// Each page edit sends its one kind write-count times, then the renewed stamp.
TEST(MouseApply, SingleKinds) {
  struct Case {
    const char* name;
    int kind;
    MouseApplyFlags flags;
    std::function<void(MouseModel&)> edit;
    const char* packet;
    std::uint8_t command;
    int profile;
    std::uint8_t bank;
    std::uint16_t address;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"report rate",
       device::op::kReportRate,
       {},
       [](MouseModel& m) { m.profiles[0].reportRate = 0; },
       "03/00",
       0x03,
       0,
       0,
       0,
       Bytes{8}},
      {"DPI levels",
       device::op::kTable,
       {},
       [](MouseModel& m) {
         m.profiles[0].dpiLevels[1].enabled = 0;
         m.profiles[0].dpiLevels[7].step = 150;
         m.profiles[0].currentDpiLevel = 0;
       },
       "06/00",
       0x06,
       0,
       0,
       0,
       Bytes{0x3D, 1, 8, 0, 16, 0, 32, 0, 64, 0, 96, 0, 128, 0, 160, 0, 150, 0, 0, 0x40}},
      {"DPI colours",
       device::op::kColours,
       {},
       [](MouseModel& m) { m.profiles[0].dpiLevels[0].colour = 0xFF112233; },
       "07/00",
       0x07,
       0,
       0,
       0,
       Bytes{0x22, 0x11, 0x33}},
      {"lighting",
       device::op::kLighting,
       {},
       [](MouseModel& m) {
         m.lighting[0][2].brightness = 0;
         m.pageSettings.savePowerSelect = 1;
       },
       "09/00",
       0x09,
       0,
       0,
       0,
       Bytes{0xC3, 0x57, 0x00}},
      {"sleep time",
       device::op::kLighting,
       {.sleepTimeChanged = true},
       [](MouseModel& m) { m.pageSettings.sleepTime = 5; },
       "02/03",
       0x02,
       -1,
       3,
       0,
       Bytes{0x2C, 0x01}},
      {"power-down time",
       device::op::kLighting,
       {.powerDownTimeChanged = true},
       [](MouseModel& m) { m.pageSettings.pdTime = 60; },
       "02/04",
       0x02,
       -1,
       4,
       0,
       Bytes{0x10, 0x0E}},
      {"straight line and ripple",
       device::op::kLighting,
       {.lineRippleChanged = true},
       [](MouseModel& m) {
         m.pageSettings.straightLineCorrectEn = 1;
         m.pageSettings.rippleCtrlEn = 1;
       },
       "02/05",
       0x02,
       -1,
       5,
       0,
       Bytes{3}},
      {"lift-off",
       device::op::kLighting,
       {.liftOffChanged = true},
       [](MouseModel& m) { m.pageSettings.lodHeight = 1; },
       "02/06",
       0x02,
       -1,
       6,
       0,
       Bytes{3}},
      {"button",
       device::op::kKey,
       {},
       [](MouseModel& m) { m.bindings[0]["btn_MouseKey_Click3"].value = 37; },
       "04/00",
       0x04,
       0,
       0,
       12,
       Bytes{4, 0xCD, 0, 0}},
  };
  for (const auto& c : cases) {
    ApplyRig rig;
    rig.run(ApplyRig::full());
    const auto before = rig.mouse.memory().packetCount();
    c.edit(rig.model);
    const auto result = rig.run(ApplyRig::single(c.kind, 3, c.flags));
    EXPECT_TRUE(result.clearSettingsFlags) << c.name;
    std::vector<std::string> expected;
    repeat(expected, {c.packet}, 3);
    if (c.kind == device::op::kLighting && std::string(c.packet) == "09/00") repeat(expected, {"09/00"}, 3);
    std::sort(expected.begin(), expected.end());
    auto sent = rig.mouse.commands(before);
    ASSERT_GE(sent.size(), 3u) << c.name;
    EXPECT_EQ(std::vector<std::string>(sent.end() - 3, sent.end()), (std::vector<std::string>(3, "02/01"))) << c.name;
    sent.resize(sent.size() - 3);
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, expected) << c.name;
    EXPECT_EQ(rig.mouse.read(c.command, c.profile, c.bank, c.address, c.bytes.size()), c.bytes) << c.name;
    // A single write refreshes the macro page and stores the page settings.
    EXPECT_TRUE(rig.hub.waitFor(msg::kMacroUpdate, 1, std::chrono::seconds(0))) << c.name;
    EXPECT_EQ(ini::readNumber(rig.folder.settings, "Set", "LODHeight"), rig.model.pageSettings.lodHeight);
  }
}

// A step outside the sensor table is brought to the nearest row before it is sent:
// the mouse never gets a level of DPI 0.
TEST(MouseApply, DpiStepsOutsideTheTableAreClampedBeforeSending) {
  ApplyRig rig;
  rig.model.profiles[0].dpiLevels[0].step = 0;    // row 1
  rig.model.profiles[0].dpiLevels[1].step = 161;  // beyond the 160 rows: row 160
  rig.model.profiles[0].dpiLevels[2].step = -5;
  rig.run(ApplyRig::single(device::op::kTable));
  const Bytes dpi = rig.mouse.read(0x06, 0, 0, 0, 8);
  EXPECT_EQ(dpi, (Bytes{0x3F, 2, 2, 0, 0xA0, 0, 2, 0}));
  MouseModel saved;
  ASSERT_TRUE(loadMouseConfig(rig.folder.folder, saved));
  EXPECT_EQ(saved.profiles[0].dpiLevels[0].step, 1);
  EXPECT_EQ(saved.profiles[0].dpiLevels[1].step, 160);
  EXPECT_EQ(ini::readString(rig.folder.feature(), "ChipReset7", "profile0").substr(0, 8), "1,160,1,");
}

}  // namespace
}  // namespace qel::mouse

namespace qel::mouse {
namespace {

TEST(MouseApply, UserMacrosTravelWithTheirButton) {
  ApplyRig rig;
  macro::MacroData shortMacro;
  shortMacro.macRpt = 2;
  shortMacro.num = 2;
  shortMacro.setEvent(0, {1, 4, {}, 20});
  shortMacro.setEvent(1, {2, 4, {}, 20});
  macro::MacroData longMacro;
  longMacro.num = 500;
  for (std::size_t i = 0; i < 500; ++i) longMacro.setEvent(i, {static_cast<std::uint8_t>(1 + i % 2), 5, {}, 10});
  const MacroSnapshot store{{{"{G}", "{short}"}, shortMacro}, {{"{G}", "{long}"}, longMacro}};
  rig.model.bindings[0]["btn_MouseKey_Click3"] = {0, 120, "InitNull", "{short}", "{G}"};
  rig.model.bindings[0]["btn_MouseKey_Click4"] = {0, 121, "InitNull", "{long}", "{G}"};
  rig.macros = collectBoundMacros(rig.model, macro::lookupIn(store));
  const auto result = rig.run(ApplyRig::full());
  EXPECT_TRUE(result.macroTooLong);
  // The button whose macro does not fit gets no function: its slot may hold another
  // macro from before, which it must not play.
  EXPECT_EQ(rig.mouse.read(0x04, 0, 0, 12, 8), (Bytes{0x0A, 0, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(result.buttonsWithoutMacro, (std::vector<std::string>{"btn_MouseKey_Click4"}));
  const auto image = *macro::deviceImageBytes(shortMacro);
  EXPECT_EQ(image, (Bytes{2, 0, 4, 0, 4, 20, 4, 0x94}));
  EXPECT_EQ(rig.mouse.read(0x08, 0, 3, 0, image.size()), image);
  EXPECT_EQ(rig.mouse.read(0x08, 0, 4, 0, 4), (Bytes{0, 0, 0, 0}));
}

}  // namespace
}  // namespace qel::mouse
