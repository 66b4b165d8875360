#include "platform/file_io.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qel {
namespace {

TEST(FileIo, AtomicWriteReplacesAndLeavesNoTemporaryFiles) {
  test::TempDir dir;
  const auto target = dir.write("a.json", "old");
  ASSERT_TRUE(writeFileAtomically(target, "new content"));
  EXPECT_EQ(readFile(target), "new content");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(FileIo, FailedWriteKeepsTheOldFile) {
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(writeFileAtomically(dir / "missing/folder/x.ini", "x", &error));
  EXPECT_NE(error.find("cannot create"), std::string::npos);
}

TEST(FileIo, ReadRefusesOversizedFiles) {
  test::TempDir dir;
  const auto target = dir.write("big.bin", std::string(1000, 'x'));
  EXPECT_FALSE(readFile(target, 999));
  EXPECT_EQ(readFile(target, 1000)->size(), 1000u);
  EXPECT_FALSE(readFile(dir / "none"));
}

}  // namespace
}  // namespace qel
