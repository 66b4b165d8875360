/*
 * Tests buildKeyFunctionTable, which maps each key code to an identifier, item name and display
 * name, and keyDisplayName, which looks a code up in that table. Codes up to 239 that the
 * layout-aware MacVkAndText can name become usages named through their scan code; deviceFunctions
 * rows fill the other codes, including nameless usages such as 0xB5. Codes not in the table
 * display as Unknown Key.
 */
#include "knowledge/key_function_table.h"

#include <gtest/gtest.h>

#include "knowledge/key_item_name.h"
#include "knowledge/key_scan_codes.h"
#include "knowledge/key_translator.h"

namespace qel {
namespace {

class KeyFunctionTableUs : public testing::Test {
 protected:
  // Members initialise in declaration order, so keys exists before the table is built from it.
  MacVkAndText keys{KeyboardLayout::named("us")};
  KeyFunctionTable table = buildKeyFunctionTable(keys);
};

TEST_F(KeyFunctionTableUs, DisplayNames) {
  struct Case {
    KeyCode code;
    std::string name;
  };
  // A and Print Screen are checked both against the translator and against fixed text; 0x26F is a
  // button code with no function, so it falls back like 0x00, 0x66 and 700.
  const Case cases[] = {
      {0x04, keys.KeyName(0x1E)},
      {0x04, "A"},
      {0x46, keys.KeyName(0xE037)},
      {0x46, "Print Screen"},
      {0xB5, "Next"},  // no keyboard usage 0xB5 has a name
      {0xE9, "VolAdd"},
      {0xE0, "L-Ctrl"},
      {0xE5, "R-Shift"},
      {0x4F, "→"},
      {0xF1, "Fn"},
      {0xFF, "No Function"},
      {0x12F, "Mute"},
      {0x194, "My Computer"},
      {0x25F, "Unknown Key"},
      {0x26F, "Unknown Key"},  // a button, but no named function
      {0x00, "Unknown Key"},
      {0x66, "Unknown Key"},
      {700, "Unknown Key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(keyDisplayName(table, c.code), c.name);
  }
}

TEST_F(KeyFunctionTableUs, KeyboardUsagesAreNamedAfterTheirScanCodeName) {
  // Usages get identifier Null and an item name of the upper-case two-digit hex code, an
  // underscore and the display name.
  const KeyFunction a = table.at(0x04);
  EXPECT_EQ(a.identifier, "Null");
  EXPECT_EQ(a.itemName, "ItemValue0x04_A");
  EXPECT_EQ(table.at(0x4F).itemName, "ItemValue0x4F_→");
  EXPECT_EQ(table.at(0xE7).itemName, "ItemValue0xE7_R-Win");
  for (const auto& [code, function] : table) {
    // Rows above 239 come from the device list; inside the range, rows whose identifier is not
    // Null are the media functions and are skipped.
    if (code > 239) continue;
    SCOPED_TRACE(code);
    if (function.identifier != "Null") continue;  // the media functions inside the range
    EXPECT_EQ(function.displayName, keys.KeyName(keyCodeToScanCode(code)));
    EXPECT_NE(function.displayName, "Unknown Key");
  }
}

TEST_F(KeyFunctionTableUs, DeviceFunctionsKeepTheirExactNames) {
  // Device item names keep their own hex spelling, here lower case, unlike usage names.
  EXPECT_EQ(table.at(0x14A).itemName, "ItemValue0x14a_KeyboardPaste");
  EXPECT_EQ(table.at(0x14B).itemName, "ItemValue0x14b_KeyboardCut");
  EXPECT_EQ(table.at(0xFF).identifier, "KEY_NULL");
  EXPECT_EQ(table.at(0xF1).identifier, "KEY_FN");
  for (const auto& row : deviceFunctions()) {
    SCOPED_TRACE(row.code);
    const KeyFunction& function = table.at(row.code);
    EXPECT_EQ(function.identifier, row.identifier);
    EXPECT_EQ(function.itemName, row.itemName);
    EXPECT_EQ(function.displayName, row.displayName);
  }
}

TEST_F(KeyFunctionTableUs, EveryItemNameParsesBackToItsCode) {
  for (const auto& [code, function] : table) {
    SCOPED_TRACE(function.itemName);
    // Round trip: every item name in the table must parse back to its own code, whatever its hex
    // case or label.
    const auto choice = parseKeyItemName(function.itemName);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->code, code);
  }
}

TEST(KeyFunctionTable, DeviceFunctionDoesNotReplaceANamedUsage) {
  // A layout that puts a character on the scan code of nameless usages, such as 0xB5.
  auto layout = std::make_shared<const KeyboardLayout>("odd", std::map<std::uint32_t, std::string>{{0xFF, "x"}});
  const auto table = buildKeyFunctionTable(MacVkAndText(layout));
  EXPECT_EQ(table.at(0xB5).identifier, "Null");
  EXPECT_EQ(table.at(0xB5).itemName, "ItemValue0xB5_X");
  EXPECT_EQ(table.at(0xF1).identifier, "KEY_FN");  // outside 0 … 239
}

TEST(KeyFunctionTable, LetterNamesFollowTheLayout) {
  const auto table = buildKeyFunctionTable(MacVkAndText(KeyboardLayout::named("de")));
  // On de the scan code of usage 0x1C types z, so the item name and display name follow the
  // layout.
  EXPECT_EQ(table.at(0x1C).itemName, "ItemValue0x1C_Z");  // the key HID calls "y"
  EXPECT_EQ(table.at(0x2F).displayName, "Ü");
  EXPECT_EQ(table.at(0x2B).displayName, "Tab");
}

}  // namespace
}  // namespace qel
