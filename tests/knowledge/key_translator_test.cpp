/*
 * Tests MacVkAndText::KeyName, which names a scan code for display, and KeyboardLayout, which
 * supplies the character each scan code types. A fixed set of control and keypad operator keys
 * always keeps its table names; every other key shows the layout's character in upper case when
 * there is one, else a table name, else Unknown Key. Layouts are fetched by name and returned as
 * one shared object per name; without a layout only table names remain.
 */
#include "knowledge/key_translator.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/debug_log.h"

namespace qel {
namespace {

struct NameCase {
  std::uint32_t scan;
  const char* name;
};

// Traces each scan code in hex so a failure shows which key differed.
void expectNames(const MacVkAndText& keys, std::initializer_list<NameCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scan 0x" << std::hex << c.scan);
    EXPECT_EQ(keys.KeyName(c.scan), c.name);
  }
}

// ASSERT cannot be used in a function that returns a value, so a missing layout is recorded as a
// failure and null is returned.
std::shared_ptr<const KeyboardLayout> layout(const char* name) {
  auto result = KeyboardLayout::named(name);
  EXPECT_NE(result, nullptr) << name;
  return result;
}

TEST(KeyName, UsLayoutNamesCharacterKeysByTheirCapsAndOthersByTable) {
  // On us, 0x1E types a and shows A; modifiers, function and navigation keys and the mouse codes
  // 0xF0 to 0xF2 come from the table; 0x36, 0x54, 0xFF, 0xE0FF and 0x1001E have neither and give
  // Unknown Key.
  MacVkAndText keys(layout("us"));
  expectNames(keys, {
                        {0x1E, "A"},
                        {0x10, "Q"},
                        {0x02, "1"},
                        {0x29, "`"},
                        {0x35, "/"},
                        {0x1D, "L-Ctrl"},
                        {0x2A, "L-Shift"},
                        {0x38, "LAlt-Option"},
                        {0xE01D, "R-Ctrl"},
                        {0xE036, "R-Shift"},
                        {0xE05B, "Win-Command"},
                        {0x3A, "Caps Lock"},
                        {0x3B, "F1"},
                        {0x44, "F10"},
                        {0x57, "F11"},
                        {0x58, "F12"},
                        {0x45, "Pause"},
                        {0xE045, "Num Lock"},
                        {0x47, "Num 7"},  // keypad digits with Num Lock off type nothing
                        {0x52, "Num 0"},
                        {0x53, "Num ."},
                        {0xE01C, "Num Enter"},  // not the carriage return the key types
                        {0xE053, "Delete"},
                        {0xE048, "↑"},
                        {0xE04D, "→"},
                        {0xE049, "Page Up"},
                        {0xF0, "Left Click"},
                        {0xF1, "Right Click"},
                        {0xF2, "Middle Click"},
                        {0x36, "Unknown Key"},
                        {0x54, "Unknown Key"},
                        {0xFF, "Unknown Key"},
                        {0xE0FF, "Unknown Key"},
                        {0x1001E, "Unknown Key"},
                    });
}

TEST(KeyName, ControlAndKeypadOperatorKeysKeepTableNamesOnEveryLayout) {
  // These ten keys keep their table names on every layout, whatever character the layout gives
  // them.
  for (const char* name : {"us", "de", "fr"}) {
    SCOPED_TRACE(name);
    MacVkAndText keys(layout(name));
    expectNames(keys, {
                          {0x01, "Escape"},
                          {0x0E, "BackSpace"},
                          {0x0F, "Tab"},
                          {0x1C, "Enter"},
                          {0x39, "Space"},
                          {0x37, "Num *"},
                          {0x4A, "Num -"},
                          {0x4E, "Num +"},
                          {0x46, "Scroll Lock"},
                          {0xE037, "Print Screen"},
                      });
  }
}

TEST(KeyName, GermanLayoutNamesLettersAndDeadKeysByTheLayout) {
  MacVkAndText keys(layout("de"));
  // On de the layout swaps Z and Y and names umlauts and dead keys; ß stays as it is, having no
  // single upper-case letter, and L-Ctrl still comes from the table.
  expectNames(keys, {
                        {0x15, "Z"},
                        {0x2C, "Y"},
                        {0x1A, "Ü"},
                        {0x27, "Ö"},
                        {0x28, "Ä"},
                        {0x0C, "ß"},  // no single upper-case letter
                        {0x29, "^"},  // dead circumflex
                        {0x0D, "´"},  // dead acute
                        {0x35, "-"},
                        {0x1D, "L-Ctrl"},
                    });
}

TEST(KeyName, FrenchLayoutNamesLettersAndDeadKeysByTheLayout) {
  MacVkAndText keys(layout("fr"));
  // fr puts A, Z, Q, W and M on other scan codes, and digit-row keys show their unshifted symbol
  // or letter, upper-cased where it is a letter such as É.
  expectNames(keys, {
                        {0x10, "A"},
                        {0x11, "Z"},
                        {0x1E, "Q"},
                        {0x2C, "W"},
                        {0x27, "M"},
                        {0x02, "&"},
                        {0x03, "É"},
                        {0x28, "Ù"},
                        {0x1A, "^"},  // dead circumflex
                        {0x32, ","},
                    });
}

TEST(KeyName, StoredUsageIsNamedThroughItsScanCode) {
  MacVkAndText keys(layout("de"));
  // UsageToScan converts a stored usage: on de, 0x1C lands on the key typing z, 0xF1 on Left
  // Click, and 0x66 has no scan code, so it is Unknown Key.
  EXPECT_EQ(keys.KeyName(keys.UsageToScan(0x1C)), "Z");  // the key HID calls "y"
  EXPECT_EQ(keys.KeyName(keys.UsageToScan(0xF1)), "Left Click");
  EXPECT_EQ(keys.KeyName(keys.UsageToScan(0x66)), "Unknown Key");
}

TEST(KeyName, RulesHoldForAnyLayoutCharacter) {
  // A made-up layout that types something on every key the rules single out.
  auto fake = std::make_shared<const KeyboardLayout>(
      "fake", std::map<std::uint32_t, std::string>{
                  {0x1E, "é"},   {0x1F, "я"}, {0x20, "ß"}, {0x21, "7"},   {0x0F, "x"}, {0x1C, "x"}, {0x01, "x"},
                  {0x39, "x"},   {0x0E, "x"}, {0x46, "x"}, {0xE037, "x"}, {0x37, "x"}, {0x4A, "x"}, {0x4E, "x"},
                  {0xE035, "÷"}, {0x1D, "c"}, {0xF0, "m"}, {0x3B, "f"},   {0x36, "r"},
              });
  MacVkAndText keys(fake);
  expectNames(keys, {
                        {0x1E, "É"},
                        {0x1F, "Я"},
                        {0x20, "ß"},
                        {0x21, "7"},
                        {0x0F, "Tab"},
                        {0x1C, "Enter"},
                        {0x01, "Escape"},
                        {0x39, "Space"},
                        {0x0E, "BackSpace"},
                        {0x46, "Scroll Lock"},
                        {0xE037, "Print Screen"},
                        {0x37, "Num *"},
                        {0x4A, "Num -"},
                        {0x4E, "Num +"},
                        // Everything else the layout types wins over the table.
                        {0xE035, "÷"},
                        {0x1D, "C"},
                        {0xF0, "M"},
                        {0x3B, "F"},
                        {0x36, "R"},
                    });
}

TEST(KeyName, WithoutALayoutOnlyTableNamesRemain) {
  // With nullptr, 0x1E has no table name and gives Unknown Key, while 0x35, L-Ctrl and keypad /
  // still have table names.
  MacVkAndText keys(nullptr);
  expectNames(keys, {{0x1E, "Unknown Key"}, {0x35, "/"}, {0x1D, "L-Ctrl"}, {0xE035, "Num /"}});
}

TEST(KeyboardLayoutTest, UnknownLayoutIsRefusedWithADebugLine) {
  DebugCapture log;
  // named gives nullptr for an unknown layout and logs a line containing its name.
  EXPECT_EQ(KeyboardLayout::named("no-such-layout"), nullptr);
  EXPECT_TRUE(log.contains("no-such-layout")) << log.text();
}

TEST(KeyboardLayoutTest, NamedLayoutsAreCompiledOnce) {
  // Pointer equality shows one compiled object per name. A variant joins the id as de(nodeadkeys),
  // where 0x29 types a plain caret and 0x0F, the Tab key, types no character.
  EXPECT_EQ(KeyboardLayout::named("de"), KeyboardLayout::named("de"));
  auto noDeadKeys = KeyboardLayout::named("de", "nodeadkeys");
  ASSERT_NE(noDeadKeys, nullptr);
  EXPECT_EQ(noDeadKeys->id(), "de(nodeadkeys)");
  EXPECT_EQ(noDeadKeys->character(0x29), "^");
  EXPECT_EQ(noDeadKeys->character(0x0F), "");
}

TEST(KeyboardLayoutTest, WithoutAnXDisplayTheUsLayoutIsCurrent) {
  const char* display = std::getenv("DISPLAY");
  // The value is copied first because the pointer getenv returned may not stay valid once the
  // environment changes.
  const std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  // With DISPLAY cleared, current falls back to the us layout.
  const auto current = KeyboardLayout::current();
  // Restored only if it was set, so an unset environment stays unset.
  if (display) ::setenv("DISPLAY", saved.c_str(), 1);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->id(), "us");
}

}  // namespace
}  // namespace qel
