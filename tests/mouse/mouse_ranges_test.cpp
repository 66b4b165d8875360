/*
 * Tests the range check and the clamp over the mouse model. findOutOfRange lists each value
 * outside what its control allows, named by its config path. clampMouseValues brings those values
 * back and returns what it changed. The cases start from the filled M7 model, which must itself be
 * in range, and spoil one value at a time. DPI levels that are all switched off, and macro
 * bindings checked through a MacroExists callback, get their own tests.
 */
#include "mouse/mouse_ranges.h"

#include <gtest/gtest.h>

#include <functional>

#include "mouse/mouse_fixture.h"

namespace qel::mouse {
namespace {

// Each row spoils one value of the filled M7 model: the check names it, and the
// clamp brings it to the value the row expects, touching nothing else.
TEST(MouseRanges, EachValueIsNamedAndClampedToWhatItsControlAllows) {
  // The folder is a temporary whose model is copied out before it goes. The assert makes each
  // later case meaningful, since a spoiled value could otherwise mix with one already out of
  // range. describeIssue is evaluated only when the assertion fails, so front() is never called on
  // an empty list.
  const MouseModel filled = test::MouseFolder().filled();
  ASSERT_TRUE(findOutOfRange(filled).empty()) << describeIssue(findOutOfRange(filled).front());
  struct Case {
    const char* member;
    std::function<void(MouseModel&)> spoil;
    std::function<int(const MouseModel&)> read;
    int clamped;
  };
  // Member names follow the config file's layout, with the profile, and for lighting the entry, in
  // brackets. An out-of-range button value gets a per-button value: 1 for Click0, 3 for Click1, 0
  // for Click12. Fire value 101 comes back as 100, step 161 as 160, direction 4 as 3, and PDTime
  // 500 as 120. A current DPI level of 1000 falls to 0. A profile cut to 3 levels grows back to 8.
  const std::vector<Case> cases = {
      {"mouseconfig.mousekey.btn_MouseKey_Click0[0]",
       [](MouseModel& m) { m.bindings[0]["btn_MouseKey_Click0"].value = 77; },
       [](const MouseModel& m) { return m.bindings[0].at("btn_MouseKey_Click0").value; }, 1},
      {"mouseconfig.mousekey.btn_MouseKey_Click1[3]",
       [](MouseModel& m) { m.bindings[3]["btn_MouseKey_Click1"].value = 99; },
       [](const MouseModel& m) { return m.bindings[3].at("btn_MouseKey_Click1").value; }, 3},
      {"mouseconfig.mousekey.btn_MouseKey_Click12[1]",
       [](MouseModel& m) { m.bindings[1]["btn_MouseKey_Click12"].value = -1; },
       [](const MouseModel& m) { return m.bindings[1].at("btn_MouseKey_Click12").value; }, 0},
      {"mouseconfig.mouseadv[1].cruseldpi", [](MouseModel& m) { m.profiles[1].currentDpiLevel = 1000; },
       [](const MouseModel& m) { return m.profiles[1].currentDpiLevel; }, 0},
      {"mouseconfig.mouseadv[0].firevalue", [](MouseModel& m) { m.profiles[0].fireValue = 101; },
       [](const MouseModel& m) { return m.profiles[0].fireValue; }, 100},
      {"mouseconfig.mouseadv[2].rateusbvalue", [](MouseModel& m) { m.profiles[2].reportRate = -1; },
       [](const MouseModel& m) { return m.profiles[2].reportRate; }, 0},
      {"mouseconfig.mouseadv[0].ctrl_MouseAdv_Dpi4[1]", [](MouseModel& m) { m.profiles[0].dpiLevels[4].step = 161; },
       [](const MouseModel& m) { return m.profiles[0].dpiLevels[4].step; }, 160},
      {"mouseconfig.mouseadv[0].ctrl_MouseAdv_Dpi4[0]", [](MouseModel& m) { m.profiles[0].dpiLevels[4].enabled = 2; },
       [](const MouseModel& m) { return m.profiles[0].dpiLevels[4].enabled; }, 1},
      {"mouseconfig.mouseadv[1]", [](MouseModel& m) { m.profiles[1].dpiLevels.resize(3); },
       [](const MouseModel& m) { return static_cast<int>(m.profiles[1].dpiLevels.size()); }, 8},
      {"mouseconfig.mouseled[0][2].brightnessvalue", [](MouseModel& m) { m.lighting[0][2].brightness = 0; },
       [](const MouseModel& m) { return m.lighting[0][2].brightness; }, 1},
      {"mouseconfig.mouseled[2][13].frequencyvalue", [](MouseModel& m) { m.lighting[2][13].speed = 300; },
       [](const MouseModel& m) { return m.lighting[2][13].speed; }, 5},
      {"mouseconfig.mouseled[1][0].directionsel", [](MouseModel& m) { m.lighting[1][0].direction = 4; },
       [](const MouseModel& m) { return m.lighting[1][0].direction; }, 3},
      {"mouseconfig.mouseled[1][5].curselmode", [](MouseModel& m) { m.lighting[1][5].currentMode = 14; },
       [](const MouseModel& m) { return m.lighting[1][5].currentMode; }, 0},
      {"mouseconfig.mouseled[0][3].ctrl_MouseLed_Col2[0]",
       [](MouseModel& m) { m.lighting[0][3].colours[2].enabled = -7; },
       [](const MouseModel& m) { return m.lighting[0][3].colours[2].enabled; }, 0},
      {"Set.SleepTime", [](MouseModel& m) { m.pageSettings.sleepTime = 0; },
       [](const MouseModel& m) { return m.pageSettings.sleepTime; }, 1},
      {"Set.PDTime", [](MouseModel& m) { m.pageSettings.pdTime = 500; },
       [](const MouseModel& m) { return m.pageSettings.pdTime; }, 120},
      {"Set.LODHeight", [](MouseModel& m) { m.pageSettings.lodHeight = 2; },
       [](const MouseModel& m) { return m.pageSettings.lodHeight; }, 1},
  };
  // Each case copies the in-range model, so its one spoiled value is the only finding. Requiring
  // exactly one issue and one change shows the clamp touched no neighbouring value, and the last
  // check confirms the clamped value is accepted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    MouseModel model = filled;
    c.spoil(model);
    const auto found = findOutOfRange(model);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().member, c.member);
    const auto changed = clampMouseValues(model);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(c.read(model), c.clamped);
    EXPECT_TRUE(findOutOfRange(model).empty());
  }
}

// A profile whose levels are all off, or whose current level is off, would leave the
// mouse without a DPI: the first enabled level takes over.
TEST(MouseRanges, TheMouseAlwaysStandsOnAnEnabledLevel) {
  // Two ways to lose the DPI are set up. Every level of profile 0 is switched off, and profile 1's
  // current level points at level 7. The clamp switches level 0 of profile 0 back on and moves
  // both current levels to 0.
  MouseModel model = test::MouseFolder().filled();
  for (auto& level : model.profiles[0].dpiLevels) level.enabled = 0;
  model.profiles[1].currentDpiLevel = 7;  // switched off in the shipped file
  clampMouseValues(model);
  EXPECT_EQ(model.profiles[0].dpiLevels[0].enabled, 1);
  EXPECT_EQ(model.profiles[0].currentDpiLevel, 0);
  EXPECT_EQ(model.profiles[1].currentDpiLevel, 0);
  EXPECT_TRUE(findOutOfRange(model).empty());
}

TEST(MouseRanges, MacroBindingsCountOnlyWhenTheMacroExists) {
  MouseModel model = test::MouseFolder().filled();
  MouseButtonBinding& binding = model.bindings[0]["btn_MouseKey_Click4"];
  // Value 125 with macro id "{mine}"; whether that id counts is decided only by the callback given
  // to the check.
  binding = {0, 125, "M:x", "{mine}", "{group}"};
  const MacroExists known = [](const MouseButtonBinding& b) { return b.macroId == "{mine}"; };
  EXPECT_TRUE(findOutOfRange(model, known).empty());
  // Called without a callback, the check cannot tell whether the macro exists and passes the
  // binding.
  EXPECT_TRUE(findOutOfRange(model).empty()) << "without a macro store nothing can be told";
  binding.macroId = "{gone}";
  // Once the id names "{gone}", which the callback does not know, the clamp puts Click4 back to
  // value 5 and clears the macro id.
  clampMouseValues(model, known);
  EXPECT_EQ(binding.value, 5) << "the side button's factory function";
  EXPECT_TRUE(binding.macroId.empty());
}

}  // namespace
}  // namespace qel::mouse
