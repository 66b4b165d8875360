/*
 * Tests how new macro names are chosen, which names count as blank, and how GUIDs are produced and
 * formatted. uniqueName is checked against a table of taken names, where each base is taken from
 * the expected result up to its first digit. isBlankName is checked against ASCII and non-ASCII
 * spaces. NewGuid and formatGuid are checked against an uppercase text form.
 */
#include "macro/macro_naming.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "macro/macro_guid.h"

namespace qel::macro {
namespace {

TEST(MacroNaming, UniqueNameRule) {
  struct Case {
    std::vector<std::u16string_view> taken;
    std::u16string_view expected;
  };
  // The base itself is used when it is free. Otherwise the result is the smallest number n with
  // base followed by n not taken, and only names made of the base plus plain digits take a number.
  // Duplicates and huge numbers in the list do not stop the search.
  const Case cases[] = {
      {{}, u"New"},
      {{u"Other"}, u"New"},
      {{u"New0", u"New1"}, u"New"},  // numbers without the base itself
      {{u"New"}, u"New0"},
      {{u"New", u"New0"}, u"New1"},
      {{u"New", u"New1"}, u"New0"},
      {{u"New", u"New0", u"New2"}, u"New1"},
      {{u"New", u"New 0", u"New0x", u"Newer"}, u"New0"},  // not base + digits
      // Duplicates must not end the walk early: "New1" is taken.
      {{u"New", u"New0", u"New0", u"New1"}, u"New2"},
      {{u"New", u"New0", u"New01", u"New1"}, u"New2"},
      {{u"New", u"New0", u"New99999999999999999999"}, u"New1"},
      {{u"宏", u"宏0"}, u"宏1"},
      {{u"\U0001F3AE"}, u"\U0001F3AE0"},
  };
  for (const auto& c : cases) {
    // Cutting at the first digit gives "New" from "New2" and the whole string for "New". The table
    // therefore relies on no base containing a digit.
    const std::u16string base(c.expected.substr(0, c.expected.find_first_of(u"0123456789")));
    EXPECT_EQ(uniqueName(c.taken, base), c.expected) << c.taken.size();
  }
}

TEST(MacroNaming, BlankNames) {
  EXPECT_TRUE(isBlankName(u""));
  EXPECT_TRUE(isBlankName(u"   "));
  // ASCII whitespace and U+00A0 count as blank. U+3000 and U+2003 do not.
  EXPECT_TRUE(isBlankName(u" \t\r\n\v\f\u00A0"));
  EXPECT_FALSE(isBlankName(u" a "));
  EXPECT_FALSE(isBlankName(u"\u3000"));
  EXPECT_FALSE(isBlankName(u"\u2003"));
}

TEST(MacroGuid, FreshGuidsHaveTheSystemForm) {
  // Uppercase hex with the version nibble 4 and the variant nibble 8 to B.
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const auto guid = NewGuid();
    ASSERT_TRUE(guid);
    EXPECT_TRUE(std::regex_match(*guid, form)) << *guid;
    seen.insert(*guid);
  }
  // All 64 fresh GUIDs must differ from each other.
  EXPECT_EQ(seen.size(), 64u);
  const unsigned char bytes[16] = {0x78, 0x56, 0x34, 0x12, 0x34, 0x12, 0x78, 0x56,
                                   0x01, 0x02, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xFF};
  // The first three groups are read low byte first (78 56 34 12 gives 12345678), and the last
  // eight bytes are written in order.
  EXPECT_EQ(formatGuid(bytes), "12345678-1234-5678-0102-0A0B0C0D0EFF");
}

}  // namespace
}  // namespace qel::macro
