// Writes edit the file in place: the line that changes is rewritten, new lines take the
// file's own line end, and every other byte stays as it was.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/file_io.h"
#include "platform/ini_profile.h"
#include "support/temp_dir.h"

namespace qel::ini {
namespace {

// One edit: the bytes before, the call chosen by which optionals are set, and the exact bytes
// expected after.
struct EditCase {
  const char* name;
  std::string before;
  std::string section;
  std::optional<std::string> key;    // nullopt: delete the section
  std::optional<std::string> value;  // nullopt: delete the key
  std::string after;
};

class IniInPlaceEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(IniInPlaceEdit, KeepsEveryOtherLine) {
  const auto& c = GetParam();
  test::TempDir dir;
  const auto file = dir.write("edit.ini", c.before);
  bool ok = false;
  if (!c.key) {
    ok = deleteSection(file, c.section);
  } else if (!c.value) {
    ok = deleteKey(file, c.section, *c.key);
  } else {
    ok = writeString(file, c.section, *c.key, *c.value);
  }
  EXPECT_TRUE(ok);
  // Comparing raw bytes means any changed line end, dropped comment or re-encoded byte fails; a
  // vanished file reads as <missing>.
  EXPECT_EQ(readFile(file).value_or("<missing>"), c.after);
}

// Section and key names match without regard to case, and a rewritten line keeps the file's
// spelling of its key. A new key goes after the section's last non-blank line, even after a
// comment. A new section goes at the end, after trailing blank lines. An unterminated last line
// gets a line end first. Deleting a section also takes its comments and the blank lines after it.
const EditCase kEditCases[] = {
    {"LfFileGetsLfLines", "[s]\nk=v\n\n[u]\nx=1\n", "s", "k2", "v2", "[s]\nk=v\nk2=v2\n\n[u]\nx=1\n"},
    {"LfFileNewSection", "[s]\nk=v\n", "new", "n", "1", "[s]\nk=v\n[new]\nn=1\n"},
    {"CrOnlyFile", "[s]\rk=v\r[u]\rx=1\r", "s", "k2", "v2", "[s]\rk=v\rk2=v2\r[u]\rx=1\r"},
    {"OverwriteRewritesOnlyThatLine", "[s]\r\n  key  =  old value  \r\nother = 1\r\n; note\r\n\r\n[t]\r\nz = 9\r\n",
     "S", "KEY", "new", "[s]\r\nkey=new\r\nother = 1\r\n; note\r\n\r\n[t]\r\nz = 9\r\n"},
    {"NewKeyAfterCommentBeforeBlankLines", "[a]\r\nx=1\r\n; c\r\n\r\n[b]\r\ny=2\r\n", "a", "new", "v",
     "[a]\r\nx=1\r\n; c\r\nnew=v\r\n\r\n[b]\r\ny=2\r\n"},
    {"NewKeyInEmptySection", "[a]\r\n\r\n[b]\r\n", "a", "k", "v", "[a]\r\nk=v\r\n\r\n[b]\r\n"},
    {"TextBeforeFirstSectionSurvives", "; top\r\n\r\n  indented junk\r\n[s]\r\nk=v\r\n", "s", "k2", "2",
     "; top\r\n\r\n  indented junk\r\n[s]\r\nk=v\r\nk2=2\r\n"},
    {"NewSectionAfterBlankLines", "[a]\r\nx=1\r\n\r\n\r\n", "b", "y", "2", "[a]\r\nx=1\r\n\r\n\r\n[b]\r\ny=2\r\n"},
    {"MixedLineEndsKept", "[s]\r\nk=v\nk2=v2\r\n[u]\nx=1", "u", "y", "2", "[s]\r\nk=v\nk2=v2\r\n[u]\nx=1\r\ny=2\r\n"},
    {"DeleteKeyKeepsNeighbours", "[s]\r\n a = 1 \r\n\tb=2\r\n c = 3 \r\n", "s", "b", std::nullopt,
     "[s]\r\n a = 1 \r\n c = 3 \r\n"},
    {"DeleteSectionTakesItsCommentsAndBlankLines", "[a]\r\nx=1\r\n\r\n[b]\r\n; about b\r\ny=2\r\n\r\n[c]\r\nz=3\r\n",
     "b", std::nullopt, std::nullopt, "[a]\r\nx=1\r\n\r\n[c]\r\nz=3\r\n"},
    {"NonUtf8LinesKeepTheirBytes",
     "[s]\r\nold=Gr\xF6\xDF"
     "e\r\nk=1\r\n",
     "s", "k", "2",
     "[s]\r\nold=Gr\xF6\xDF"
     "e\r\nk=2\r\n"},
    {"Utf8BomKept", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "\xC3\xA4", "\xEF\xBB\xBF[s]\nk=\xC3\xA4\n"},
    {"Utf16LeWrittenAsUtf16Le", std::string("\xFF\xFE[\0s\0]\0\n\0", 10), "s", "k", "v",
     std::string("\xFF\xFE[\0s\0]\0\n\0k\0=\0v\0\n\0", 18)},
    {"ValueAndNamesTrimmed", "", " s ", " k ", " v ", "[s]\r\nk=v\r\n"},
};

// Each instance is named after its case's name, so names must stay unique and usable as test
// names.
INSTANTIATE_TEST_SUITE_P(Cases, IniInPlaceEdit, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qel::ini
