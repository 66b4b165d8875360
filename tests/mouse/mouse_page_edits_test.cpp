/*
 * Checks the mouse page's edit helpers. Apply requests are packed into window messages and read
 * back. Each setter edits the filled M7 model and returns the request kind to send, or -1 when
 * there is nothing to edit. The file also covers the DPI slider texts and how settings messages
 * change the page settings and apply flags. The model tests start from MouseFolder::filled, so
 * their expected values come from the shipped M7 folder.
 */
#include "mouse/mouse_page_edits.h"

#include <gtest/gtest.h>

#include "messaging/messages.h"
#include "mouse/mouse_commands.h"
#include "mouse/mouse_fixture.h"

namespace qel::mouse {
namespace {

// applyMessage packs a request kind and profile into one message and applyMessageFields reads them
// back, so the two must stay in step with each other.
TEST(MousePageEdits, ApplyMessage) {
  const auto single = applyMessage(device::op::kTable, 2);
  EXPECT_EQ(single.id, 2051);
  EXPECT_EQ(single.wParam, 6);
  EXPECT_EQ(single.lParam, 2);
  // The third argument asks for a full write; it changes wParam, and reading the fields back gives
  // kind 9, the full flag and profile 1.
  const auto full = applyMessage(device::op::kLighting, 1, true);
  EXPECT_EQ(full.wParam, 0x89);
  const auto fields = applyMessageFields(full);
  EXPECT_EQ(fields.kind, 9);
  EXPECT_TRUE(fields.full);
  EXPECT_EQ(fields.profile, 1);
  // A default-built state permits a request, and a pending profile change alone is enough to block
  // one.
  EXPECT_TRUE(mayRequest({}));
  EXPECT_FALSE(mayRequest({.profileChangePending = true}));
}

// A setter given zero where zero is not allowed raises it to a floor instead of refusing. DPI step
// 0 becomes 1, fire value 0 becomes 2, and brightness and speed 0 become 1. The setter still
// returns the kind of request that carries the change.
TEST(MousePageEdits, EditsRaiseZeroAndNameTheirKind) {
  test::MouseFolder folder;
  MouseModel model = folder.filled();
  EXPECT_EQ(setDpiStep(model, 1, 0), device::op::kTable);
  EXPECT_EQ(model.profiles[1].dpiLevels[1].step, 1);
  EXPECT_EQ(setDpiStep(model, 1, 77), device::op::kTable);
  EXPECT_EQ(model.profiles[1].dpiLevels[1].step, 77);
  EXPECT_EQ(setFireValue(model, 0, 0), device::op::kKey);
  EXPECT_EQ(model.profiles[0].fireValue, 2);
  EXPECT_EQ(setFireValue(model, 0, 35), device::op::kKey);
  EXPECT_EQ(model.profiles[0].fireValue, 35);
  EXPECT_EQ(setBrightness(model, 0, 0), device::op::kLighting);
  EXPECT_EQ(model.lighting[0][2].brightness, 1);
  EXPECT_EQ(setSpeed(model, 0, 0), device::op::kLighting);
  EXPECT_EQ(model.lighting[0][2].speed, 1);
  EXPECT_EQ(setReportRate(model, 2, 1), device::op::kReportRate);
  EXPECT_EQ(model.profiles[2].reportRate, 1);
  EXPECT_EQ(setDpiColour(model, 2, 7, 0xFF010203), device::op::kColours);
  EXPECT_EQ(model.profiles[2].dpiLevels[7].colour, 0xFF010203u);
  EXPECT_EQ(setDpiEnabled(model, 2, 7, true), device::op::kTable);
  EXPECT_EQ(setCurrentDpiLevel(model, 2, 7), device::op::kTable);
  EXPECT_EQ(model.profiles[2].currentDpiLevel, 7);
  // Setting the light mode also records it in lighting entry 13 of the profile. The colour and
  // direction edits that follow land in the entry of the new mode, lighting[1][4].
  EXPECT_EQ(setLightMode(model, 1, 4), device::op::kLighting);
  EXPECT_EQ(model.currentLightMode(1), 4);
  EXPECT_EQ(model.lighting[1][13].currentMode, 4);
  EXPECT_EQ(setLightColour(model, 1, 6, 0xFF00FF00), device::op::kLighting);
  EXPECT_EQ(model.lighting[1][4].colours[6].colour, 0xFF00FF00u);
  EXPECT_EQ(setLightColourEnabled(model, 1, 6, true), device::op::kLighting);
  EXPECT_EQ(setDirection(model, 1, 3), device::op::kLighting);
  EXPECT_EQ(model.lighting[1][4].direction, 3);

  // Index 4 addresses btn_MouseKey_Click4. The setter keeps the replaced value, 5 from the filled
  // model, in previousValue and stores the macro id. The second call, with value 3, clears the
  // macro id and records 121 as previous.
  EXPECT_EQ(setButtonValue(model, 1, 4, 121, "{G}", "{M}"), device::op::kKey);
  const auto& binding = model.bindings[1].at("btn_MouseKey_Click4");
  EXPECT_EQ(binding.previousValue, 5);
  EXPECT_EQ(binding.value, 121);
  EXPECT_EQ(binding.macroId, "{M}");
  EXPECT_EQ(setButtonValue(model, 1, 4, 3, "{G}", "{M}"), device::op::kKey);
  EXPECT_EQ(model.bindings[1].at("btn_MouseKey_Click4").macroId, "");
  EXPECT_EQ(model.bindings[1].at("btn_MouseKey_Click4").previousValue, 121);

  // Nothing to edit: no request.
  model.profiles[0].dpiLevels.resize(2);
  // With only two DPI levels left in profile 0, level 5 is gone. Each of these indices finds
  // nothing to edit, so its setter returns -1 and no request is made.
  EXPECT_EQ(setDpiEnabled(model, 0, 5, true), -1);
  EXPECT_EQ(setDpiColour(model, 3, 0, 0), -1);
  EXPECT_EQ(setButtonValue(model, 0, 13, 1), -1);
  EXPECT_EQ(setLightMode(model, 0, 14), -1);
  EXPECT_EQ(setLightColour(model, 0, 7, 0), -1);
  model.profiles[0].currentDpiLevel = 5;
  // Once currentDpiLevel points past the two remaining levels, setDpiStep has no level to change
  // and returns -1.
  EXPECT_EQ(setDpiStep(model, 0, 5), -1);
}

// The minimum and maximum texts depend on the description's DPI rows and gear count, and the
// maximum carries a "/ " prefix. Step 161 has no row label. With no rows and no gears, the texts
// fall back to "Null", a bare "/ " and an empty current text.
TEST(MousePageEdits, DpiTexts) {
  test::MouseFolder folder;
  MouseModel model = folder.filled();
  auto texts = dpiSliderTexts(model, 0);
  EXPECT_EQ(texts.minimum, "100");
  EXPECT_EQ(texts.maximum, "/ 16000");
  EXPECT_EQ(texts.current, "800");
  EXPECT_EQ(dpiRowLabel(model.description, 161), "");
  model.description.dpiRows.clear();
  model.description.dpiGearNum = 0;
  texts = dpiSliderTexts(model, 0);
  EXPECT_EQ(texts.minimum, "Null");
  EXPECT_EQ(texts.maximum, "/ ");
  EXPECT_EQ(texts.current, "");
}

// Each settings message changes only its own field and sets only its own apply flag, and it
// returns the request kind. Power saving sets its field but raises no flag and asks for a lighting
// request. The straight-line message carries two settings in wParam and lParam. The plain apply
// message changes nothing and returns -1.
TEST(MousePageEdits, SettingsMessages) {
  struct Case {
    int id;
    std::int64_t wParam, lParam;
    int kind;
    MousePageSettings settings;
    MouseApplyFlags flags;
  };
  const Case cases[] = {
      {msg::kPowerSaving, 1, 0, device::op::kLighting, {.savePowerSelect = 1}, {}},
      {msg::kMouseSleepTime, 25, 0, device::op::kPower, {.sleepTime = 25}, {.sleepTimeChanged = true}},
      {msg::kPowerDownTime, 40, 0, device::op::kPower, {.pdTime = 40}, {.powerDownTimeChanged = true}},
      {msg::kStraightLineRipple,
       1,
       1,
       device::op::kPower,
       {.straightLineCorrectEn = 1, .rippleCtrlEn = 1},
       {.lineRippleChanged = true}},
      {msg::kLiftOff, 1, 0, device::op::kPower, {.lodHeight = 1}, {.liftOffChanged = true}},
      {msg::kMouseApply, 1, 0, -1, {}, {}},
  };
  // Fresh settings and flags for each case keep a value left by one message from making another
  // case pass; the message id is streamed into every failure.
  for (const auto& c : cases) {
    MousePageSettings settings;
    MouseApplyFlags flags;
    EXPECT_EQ(settingsChange(WindowMessage{c.id, c.wParam, c.lParam, {}}, settings, flags), c.kind) << c.id;
    EXPECT_EQ(settings, c.settings) << c.id;
    EXPECT_EQ(flags, c.flags) << c.id;
  }
}

}  // namespace
}  // namespace qel::mouse
