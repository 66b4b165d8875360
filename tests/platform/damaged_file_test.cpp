// Reading files that may be damaged or hostile: nesting limits, copies kept aside
// once per content, and the notices the window shows.
#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "platform/file_notices.h"
#include "platform/json_read.h"
#include "platform/kept_aside.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

int copiesIn(const std::filesystem::path& folder) {
  int n = 0;
  // Kept-aside copies are told from the damaged file by their .unreadable extension; the
  // comparison adds 0 or 1.
  for (const auto& e : std::filesystem::directory_iterator(folder)) n += e.path().extension() == ".unreadable";
  return n;
}

TEST(JsonRead, RefusesDeepNestingBeforeParsing) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const std::string deep(100000, '[');
  // 64 nested arrays are accepted and 65 rejected, so the limit is exactly 64; brackets inside a
  // string, even after an escaped quote, must not count.
  const std::vector<Case> cases = {
      {std::string(64, '[') + std::string(64, ']'), true},
      {std::string(65, '[') + std::string(65, ']'), false},
      {"{\"a\":" + deep, false},                                // truncated and deep
      {"{\"s\":\"" + std::string(200, '[') + "\"}", true},      // brackets inside a string
      {"{\"s\":\"\\\"" + std::string(200, '{') + "\"}", true},  // after an escaped quote
      {"{\"a\":1", false},                                      // truncated
      {std::string("\x00\xff\x13", 3), false},                  // garbage
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(parseJson(c.text, &error).has_value(), c.accepted) << c.text.substr(0, 40) << " " << error;
  }
  std::string error;
  // Unclosed deep input reports its depth rather than its truncation.
  EXPECT_FALSE(parseJson(deep, &error));
  EXPECT_EQ(error, "nested deeper than 64 levels");
}

TEST(JsonRead, FileErrorsSayWhy) {
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(readJsonFile(dir / "none.json", &error));
  EXPECT_EQ(error, "missing");
  // A third argument caps the size: 102 bytes of valid JSON against a cap of 50 fail, and the
  // message gives the cap.
  EXPECT_FALSE(readJsonFile(dir.write("big.json", std::string(100, ' ') + "{}"), &error, 50));
  EXPECT_EQ(error, "larger than 50 bytes");
  EXPECT_EQ(readJsonFile(dir.write("ok.json", "{\"a\":[1]}"))->at("a")[0], 1);
}

TEST(KeptAside, OneCopyPerContent) {
  test::TempDir dir;
  const auto file = dir.write("Profile0.json", "{\"KBconfig\":");
  const auto first = keepAside(file);
  ASSERT_TRUE(first);
  EXPECT_EQ(readFile(*first), "{\"KBconfig\":");
  EXPECT_EQ(keepAside(file), first) << "the same damage met again makes no new copy";
  EXPECT_EQ(copiesIn(dir.path()), 1);
  // New bytes in the file count as new damage, so a second copy with another name appears.
  ASSERT_TRUE(writeFileAtomically(file, "other damage"));
  const auto second = keepAside(file);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *first);
  EXPECT_EQ(copiesIn(dir.path()), 2);
  EXPECT_EQ(readFile(file), "other damage") << "the file itself is left as it was";
}

TEST(FileNotices, EachDamagedFileIsReportedOnce) {
  test::TempDir dir;
  auto& board = FileNotices::instance();
  // The board is process-wide, so it is cleared before and after to keep other tests' notices out
  // of the count.
  board.clear();
  const auto file = dir.write("MouseConfig.json", "{\"Mouse");
  const auto copy = reportUnreadableFile(file, "not valid JSON");
  EXPECT_FALSE(copy.empty());
  // A second report of the same file adds no notice, and take() leaves the board empty.
  reportUnreadableFile(file, "not valid JSON");
  auto notices = board.take();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].file, file);
  EXPECT_EQ(notices[0].keptAside, copy);
  EXPECT_TRUE(board.take().empty());
  board.clear();
}

}  // namespace
}  // namespace qel
