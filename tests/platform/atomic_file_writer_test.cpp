/*
 * Tests AtomicFileWriter, which keeps written bytes out of the target until commit() and then puts
 * them in place. The first test shows that a writer destroyed without commit leaves the old
 * content and no temporary file. It then shows that a committed writer puts in the joined writes.
 * The second test shows that a missing parent folder makes the writer fail when built, reject
 * every later call, and create no folder.
 */
#include "platform/atomic_file_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The target holds its old content until commit() and its new content after; no
// temporary stays behind either way.
TEST(AtomicFileWriter, TargetChangesOnlyOnCommit) {
  test::TempDir dir;
  dir.write("setup.run", "earlier");
  {
    AtomicFileWriter writer(dir / "setup.run");
    ASSERT_TRUE(writer.ok()) << writer.error();
    EXPECT_TRUE(writer.write("new "));
    EXPECT_EQ(dir.read("setup.run"), "earlier");
    EXPECT_EQ(filesIn(dir.path()).size(), 2u);
    // The temporary's name may sort before or after the target's, so both ends of the sorted
    // two-entry list are checked.
    EXPECT_TRUE(isTemporaryFileName(filesIn(dir.path()).back()) || isTemporaryFileName(filesIn(dir.path()).front()));
  }
  EXPECT_EQ(dir.read("setup.run"), "earlier");
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"setup.run"});

  AtomicFileWriter writer(dir / "setup.run");
  EXPECT_TRUE(writer.write("new "));
  EXPECT_TRUE(writer.write("content"));
  ASSERT_TRUE(writer.commit()) << writer.error();
  EXPECT_EQ(dir.read("setup.run"), "new content");
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"setup.run"});
}

TEST(AtomicFileWriter, AMissingFolderIsAnErrorAndWritesNothing) {
  test::TempDir dir;
  AtomicFileWriter writer(dir / "missing" / "setup.run");
  EXPECT_FALSE(writer.ok());
  EXPECT_NE(writer.error().find("missing"), std::string::npos) << writer.error();
  EXPECT_FALSE(writer.write("x"));
  EXPECT_FALSE(writer.commit());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace qel
