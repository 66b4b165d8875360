/*
 * Tests parseKeyItemName, which splits ItemValue0x, hex digits, an underscore and a label into a
 * code and a label. The hex part takes one to eight digits of either case, up to 0xFFFFFFFF; the
 * label is everything after the first underscore and may be empty. Only the whole labels Up, Down,
 * Left and Right become arrows. Any other shape gives nullopt and logs a line containing key item
 * name.
 */
#include "knowledge/key_item_name.h"

#include <gtest/gtest.h>

#include "platform/debug_log.h"

namespace qel {
namespace {

TEST(KeyItemName, YieldsCodeAndLabel) {
  struct Case {
    std::string item;
    KeyCode code;
    const char* label;
  };
  const Case cases[] = {
      {"ItemValue0x12F_Mute", 0x12F, "Mute"},
      {std::string("ItemValue0x") + "52" + "_" + "Up", 0x52, "↑"},
      {"ItemValue0x51_Down", 0x51, "↓"},
      {"ItemValue0x50_Left", 0x50, "←"},
      {"ItemValue0x4F_Right", 0x4F, "→"},
      {"ItemValue0x130_WheelUp", 0x130, "WheelUp"},  // only whole labels become arrows
      {"ItemValue0x52_up", 0x52, "up"},
      {"ItemValue0x14a_KeyboardPaste", 0x14A, "KeyboardPaste"},
      {"ItemValue0xFF_NoFunction", 0xFF, "NoFunction"},
      {"ItemValue0x04_A", 0x04, "A"},
      {"ItemValue0x2D_-_", 0x2D, "-_"},  // the first "_" separates
      {"ItemValue0x4F_→", 0x4F, "→"},
      {"ItemValue0x12F_", 0x12F, ""},
      {"ItemValue0xFFFFFFFF_X", 0xFFFFFFFF, "X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    const auto choice = parseKeyItemName(c.item);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->code, c.code);
    EXPECT_EQ(choice->label, c.label);
  }
}

TEST(KeyItemName, RefusesNamesThatAreNotItems) {
  // Each name breaks one rule: empty, no digits, no underscore, no hex digits before the
  // underscore, no 0x, a non-hex digit, a space, nine digits, text before ItemValue, or a
  // lower-case prefix.
  for (const char* item : {"", "ItemValue0x", "ItemValue0x12F", "ItemValue0x_Mute", "ItemValue12F_Mute",
                           "ItemValue0xZZ_Mute", "ItemValue0x12G_Mute", "ItemValue0x 12F_Mute",
                           "ItemValue0x123456789_X", "btn_ItemValue0x12F_Mute", "itemvalue0x12F_Mute", "btn_KBKey_A"}) {
    SCOPED_TRACE(item);
    DebugCapture log;
    EXPECT_EQ(parseKeyItemName(item), std::nullopt);
    EXPECT_TRUE(log.contains("key item name")) << log.text();
  }
}

}  // namespace
}  // namespace qel
