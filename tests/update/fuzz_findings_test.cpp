// Server replies with numbers beyond long long, found with the fuzzer's build
// (UndefinedBehaviorSanitizer): converting them was undefined. Such a reply announces
// nothing, like any other malformed one.

#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"
#include "update/version_check.h"

namespace qel::update {
namespace {

TEST(VersionFuzzFindings, NumbersBeyondLongLongAnnounceNothing) {
  const auto kept = readFile(test::sourceDir() / "tests/update/data/fuzz/code_beyond_long_long.json");
  ASSERT_TRUE(kept);
  DebugCapture quiet;
  EXPECT_FALSE(replyAnnouncesNewVersion(*kept));
  EXPECT_FALSE(replyAnnouncesNewVersion(R"({"code":200,"data":{"total":1e300}})"));
  EXPECT_FALSE(replyAnnouncesNewVersion(R"({"code":200,"data":{"total":-1e300}})"));
  // Within range a fraction is cut, as before.
  EXPECT_TRUE(replyAnnouncesNewVersion(R"({"code":200.0,"data":{"total":2.5}})"));
  EXPECT_FALSE(replyAnnouncesNewVersion(R"({"code":200,"data":{"total":0.5}})"));
}

}  // namespace
}  // namespace qel::update
