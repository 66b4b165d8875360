// The button popup's function lists against what the values send, and the names the
// buttons show.

#include "mouse/mouse_button_functions.h"

#include <gtest/gtest.h>

#include <set>

#include "knowledge/device_feature.h"
#include "mouse/mouse_button_encoding.h"
#include "support/temp_dir.h"

namespace qel::mouse {
namespace {

// Walks the function table in order: each value and text id must be unique, each text id must be
// "MouseFn" followed by the value, each entry needs a name, and list numbers must never go down
// from one entry to the next.
TEST(MouseButtonFunctions, EveryListedValueSendsAFunctionOnce) {
  std::set<int> values;
  std::set<std::string_view> ids;
  int previousList = 0;
  for (const MouseFunction& function : mouseFunctions()) {
    EXPECT_TRUE(values.insert(function.value).second) << function.value;
    EXPECT_TRUE(ids.insert(function.textId).second) << function.textId;
    EXPECT_EQ(function.textId, "MouseFn" + std::to_string(function.value));
    EXPECT_FALSE(function.name.empty());
    // Lists come one after the other.
    EXPECT_GE(static_cast<int>(function.list), previousList) << function.value;
    previousList = static_cast<int>(function.list);
    // Values in the built-in block range, and kNoFunction, are left out of the encoding check; the
    // blocks only have to appear in the list, which the loop after this one checks value by value.
    const bool block = function.value >= kFirstBlockValue && function.value <= kLastBlockValue;
    if (function.value != kNoFunction && !block) {
      // Every other listed value must encode to bytes with a nonzero function class, so no offered
      // choice sends the same thing as no function at all.
      const auto bytes = encodeButtonValue(function.value);
      ASSERT_TRUE(bytes) << function.value;
      EXPECT_NE(bytes->functionClass, 0) << function.value;
    }
  }
  // Every built-in block is offered.
  for (int value = kFirstBlockValue; value <= kLastBlockValue; ++value) EXPECT_TRUE(values.count(value)) << value;
  EXPECT_EQ(functionListTextId(FunctionList::ProfileAndLight), "MouseFnList5");
}

// Values 7, -1, 111 and 120 all read "Unknown Key", so a value missing from the table, a negative
// one or a macro value with no namer gets that fallback name, never an empty one.
TEST(MouseButtonFunctions, NamesOfValuesAndOfTheShippedDefaults) {
  const struct {
    int value;
    const char* name;
  } cases[] = {{1, "Left Click"},  {0, "Disabled"},     {102, "Fire Key"},    {21, "Lighting Mode Loop"},
               {7, "Unknown Key"}, {-1, "Unknown Key"}, {111, "Unknown Key"}, {120, "Unknown Key"}};
  for (const auto& c : cases) EXPECT_EQ(mouseFunctionName(c.value), c.name) << c.value;

  // Each default the shipped M7 description gives for buttons 0 to keyNum-1 must be a listed
  // function; the failure message numbers them from one, as K1_DEF, K2_DEF and so on.
  const MouseDescription m7 = readMouseDescription(qel::test::sourceDir() / "res/MouseDock/M7");
  for (int n = 0; n < m7.keyNum; ++n) {
    EXPECT_NE(findMouseFunction(m7.buttonDefaults[static_cast<std::size_t>(n)]), nullptr) << "K" << n + 1 << "_DEF";
  }
}

TEST(MouseButtonFunctions, RefreshNamesEveryBindingMacrosThroughTheNamer) {
  MouseModel model;
  model.bindings[0]["btn_MouseKey_Click0"].value = 11;
  model.bindings[2]["btn_MouseKey_Click4"].value = 130;
  model.bindings[2]["btn_MouseKey_Click4"].macroId = "m1";
  model.bindings[3]["btn_MouseKey_Click12"].value = 9;
  // Only the value 130 binding reaches the namer; 11 and 9 are named from the table, and Click1
  // was never assigned yet still reads "Disabled".
  refreshButtonNames(model, [](const MouseButtonBinding& binding) { return "M:" + binding.macroId; });
  EXPECT_EQ(model.bindings[0]["btn_MouseKey_Click0"].displayName, "DPI +");
  EXPECT_EQ(model.bindings[0]["btn_MouseKey_Click1"].displayName, "Disabled");
  EXPECT_EQ(model.bindings[2]["btn_MouseKey_Click4"].displayName, "M:m1");
  EXPECT_EQ(model.bindings[3]["btn_MouseKey_Click12"].displayName, "Unknown Key");
  // Without a namer a macro value has no name of its own.
  refreshButtonNames(model, {});
  EXPECT_EQ(model.bindings[2]["btn_MouseKey_Click4"].displayName, "Unknown Key");
}

}  // namespace
}  // namespace qel::mouse
