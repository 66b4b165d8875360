/*
 * Checks that sha256Hex on bytes and sha256OfFile on a written file both give the expected digest,
 * from empty input to a million bytes. A missing file gives nullopt with an error naming the
 * cause. isSha256Hex accepts these digests and rejects empty, short and uppercase text.
 */
#include "platform/file_hash.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace qel {
namespace {

// Published SHA-256 test vectors; the long one spans several reads of the file.
TEST(FileHash, FilesAndBytesGiveTheStandardDigest) {
  const struct {
    std::string bytes;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  test::TempDir dir;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.bytes.size());
    EXPECT_EQ(sha256Hex(row.bytes), row.digest);
    EXPECT_EQ(sha256OfFile(dir.write("file", row.bytes)), row.digest);
    EXPECT_TRUE(isSha256Hex(row.digest));
  }
  std::string error;
  EXPECT_EQ(sha256OfFile(dir / "missing", &error), std::nullopt);
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  for (const char* bad : {"", "abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"}) {
    EXPECT_FALSE(isSha256Hex(bad)) << bad;
  }
}

}  // namespace
}  // namespace qel
