/*
 * Checks UTF-8 and UTF-16 conversion both ways, the U+FFFD replacement of malformed input, leading
 * decimal and hex parsing, and comma splitting that keeps empty fields.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(Text, Utf8RoundTripKeepsEveryPlane) {
  const std::string text = "Key A \xC3\xA4 \xE4\xB8\xAD \xF0\x9F\x8E\xAE";  // ä, 中, 🎮
  const auto wide = toUtf16(text);
  // "Key A " is 6 units; ä, 中 and two spaces add 4; the emoji adds 2, which makes 12.
  EXPECT_EQ(wide.size(), 12u);  // the emoji is a surrogate pair
  EXPECT_EQ(toUtf8(wide), text);
}

TEST(Text, BrokenInputBecomesReplacementCharacters) {
  EXPECT_EQ(toUtf16("a\xC3"), u"a\uFFFD");
  // Each byte of the overlong pair gives its own replacement.
  EXPECT_EQ(toUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong '/'
  EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, LeadingIntAndHex) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"42", 42}, {"  -3", -3}, {"+7x", 7}, {"abc", 0}, {"", 0}, {"4294967297", 1}};
  for (const auto& c : cases) EXPECT_EQ(parseLeadingInt(c.text), c.value) << c.text;
  EXPECT_EQ(parseHex("0x3151"), 0x3151u);
  EXPECT_EQ(parseHex("4a2b"), 0x4A2Bu);
  // Both "0x" with no digits and text with no hex digits give no value.
  EXPECT_FALSE(parseHex("0x"));
  EXPECT_FALSE(parseHex("zz"));
}

TEST(Text, SplitKeepsEmptyFields) {
  EXPECT_EQ(splitFields(",a,"), (std::vector<std::string>{"", "a", ""}));
  EXPECT_EQ(splitFields(""), (std::vector<std::string>{""}));
}

}  // namespace
}  // namespace qel
