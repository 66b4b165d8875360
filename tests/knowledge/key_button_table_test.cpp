/*
 * Checks the fixed button table and keyDefaults built on it. The table is an ordered list of 240
 * name and code pairs, and order matters because keyDefaults emits one record per row in the same
 * order, naming each by keyButtonControlName and setting both codes to the row's code. Extension
 * keys follow the buttons, except those whose name equals a button's control name.
 */
#include "knowledge/key_button_table.h"

#include <gtest/gtest.h>

#include <set>

#include "knowledge/key_defaults.h"

namespace qel {

// gtest needs equality and printing to compare rows and show failures; they sit in qel so
// argument-dependent lookup finds them.
bool operator==(const KeyButton& a, const KeyButton& b) { return a.name == b.name && a.code == b.code; }
void PrintTo(const KeyButton& b, std::ostream* os) { *os << b.name << " 0x" << std::hex << b.code; }

namespace {

TEST(KeyButtonTable, HoldsTheButtonsInOrder) {
  const auto table = keyButtonTable();
  // Rows are checked by index, so inserting a row shifts every later index and fails the spot
  // checks.
  ASSERT_EQ(table.size(), 240u);
  EXPECT_EQ(table.front(), (KeyButton{"A", 0x04}));
  EXPECT_EQ(table.back(), (KeyButton{"G4", 0x150}));
  struct Row {
    std::size_t index;
    KeyButton button;
  };
  // The first and last row of each group.
  const Row rows[] = {
      {25, {"Z", 0x1D}},
      {26, {"1", 0x1E}},
      {35, {"0", 0x27}},
      {36, {"Enter", 0x28}},
      {53, {"Caps", 0x39}},
      {65, {"F12", 0x45}},
      {66, {"PrintSc", 0x46}},
      {84, {"KeyPadEnter", 0x58}},
      {94, {"KeyPad0", 0x62}},
      {99, {"KeyPadEqu", 0x67}},
      {111, {"F24", 0x73}},
      {130, {"KeyPadEqu2", 0x86}},
      {131, {"Int11", 0x87}},
      {139, {"Int19", 0x8F}},
      {148, {"Lang9", 0x98}},
      {160, {"ExSel", 0xA4}},
      {161, {"LCtrl", 0xE0}},
      {168, {"RWin", 0xE7}},
      {169, {"Fn", 0xF1}},
      {170, {"Ex_Power", 0x12C}},
      {179, {"Ex_Vol-", 0xEA}},
      {180, {"WinUnlock", 0x1E0}},
      {191, {"WinMacLoop", 0x1EB}},
      {192, {"Media", 0x183}},
      {202, {"WWW_Favorite", 0x22A}},
      {203, {"WheelUp", 0x130}},
      {206, {"WheelRight", 0x144}},
      {207, {"LedModeLoop", 0x132}},
      {218, {"LedColorSel", 0x148}},
      {219, {"Profile+", 0x136}},
      {223, {"Profile2", 0x13A}},
      {224, {"ScreenBright+", 0x13D}},
      {226, {"BossKey", 0x258}},
      {233, {"CloseWindow", 0x26F}},
      {235, {"Search", 0x261}},
      {236, {"G1", 0x14D}},
  };
  // Codes are not sorted across groups: Ex_Vol- at 179 is 0xEA but WinUnlock at 180 is 0x1E0, so
  // position comes only from the table.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index);
    EXPECT_EQ(table[row.index], row.button);
  }
}

TEST(KeyButtonTable, NamesAreUnique) {
  std::set<std::string_view> names;
  // insert reports false for a repeat, so every duplicate is named in the failure.
  for (const auto& button : keyButtonTable()) EXPECT_TRUE(names.insert(button.name).second) << button.name;
}

TEST(KeyButtonTable, ControlNamesCarryThePrefix) {
  EXPECT_EQ(keyButtonControlName(keyButtonTable()[0]), "btn_KBKey_A");
  // The prefix is added unchanged to names with punctuation, as with Ex_Vol+.
  EXPECT_EQ(keyButtonControlName(keyButtonTable()[178]), "btn_KBKey_Ex_Vol+");
}

TEST(KeyDefaults, ButtonsComeFirstWithBothCodesSet) {
  // An empty ExtKeyMap gives exactly one record per button.
  const auto keys = keyDefaults({});
  ASSERT_EQ(keys.size(), kKeyButtonCount);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(keys[i].buttonName, keyButtonControlName(keyButtonTable()[i]));
    EXPECT_EQ(keys[i].defaultCode, keyButtonTable()[i].code);
    EXPECT_EQ(keys[i].currentCode, keyButtonTable()[i].code);
  }
}

TEST(KeyDefaults, ExtensionKeyNamedLikeAButtonDoesNotReplaceIt) {
  // btn_KBKey_Space is button 40's control name and is skipped; Space and btn_KBKey_G5 are added,
  // giving 242 records. Extras follow map order, and upper-case S sorts before lower-case b in
  // byte order, so Space comes first.
  const ExtKeyMap ext = {
      {"btn_KBKey_Space", {.number = 0x04, .map = 0x05}},
      {"btn_KBKey_G5", {.number = 0x151, .map = 0x04}},
      {"Space", {.number = 0x06, .map = 0x07}},  // not a control name of the buttons
  };
  const auto keys = keyDefaults(ext);
  ASSERT_EQ(keys.size(), kKeyButtonCount + 2);
  EXPECT_EQ(keys[40].buttonName, "btn_KBKey_Space");
  // The button keeps its table code 0x2C, not the 0x04 and 0x05 offered for it.
  EXPECT_EQ(keys[40].defaultCode, 0x2Cu);
  EXPECT_EQ(keys[40].currentCode, 0x2Cu);
  EXPECT_EQ(keys[240].buttonName, "Space");
  EXPECT_EQ(keys[241].buttonName, "btn_KBKey_G5");
  // For an extension key, defaultCode comes from number and currentCode from map.
  EXPECT_EQ(keys[241].defaultCode, 0x151u);
  EXPECT_EQ(keys[241].currentCode, 0x04u);
}

}  // namespace
}  // namespace qel
