/*
 * Tests the download helpers against a local HTTP test server and temporary folders. The file name
 * comes from the last path segment of the address. A body is saved under that name in a target
 * folder, and a failed download leaves any earlier file as it was. The version helpers read local
 * and server JSON files and put two version strings into a template.
 */
#include "update/download.h"

#include <gtest/gtest.h>

#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "update/version_files.h"

namespace qel::update {
namespace {

using test::HttpReply;
using test::HttpTestServer;

// A query string is dropped; an empty last segment, ".." or backslash-separated parts, or a string
// without a path, all give an empty name.
TEST(Download, FileNameIsTheLastSegment) {
  struct Case {
    const char* address;
    const char* name;
  } cases[] = {
      {"http://h/a/setup.run", "setup.run"},
      {"http://h/a/setup.run?x=1", "setup.run"},
      {"http://h/a/", ""},
      {"http://h/..", ""},
      {"http://h/a\\..\\b", ""},
      {"nothing", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(downloadFileName(c.address), c.name) << c.address;
}

TEST(Download, ExactByteCount) {
  const std::string payload(1300, 'z');
  HttpTestServer server([&](const std::string&) { return HttpReply{200, payload}; });
  test::TempDir dir;
  // The folder "123" does not exist beforehand, so the download creates it and saves every one of
  // the 1300 bytes under the name taken from the URL.
  const auto saved = DownloadFile(server.url("/files/setup.run"), dir / "123");
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, dir / "123" / "setup.run");
  EXPECT_EQ(std::filesystem::file_size(*saved), 1300u);
}

TEST(Download, FailureKeepsTheEarlierFile) {
  HttpTestServer server([](const std::string&) { return HttpReply{404, "gone"}; });
  test::TempDir dir;
  dir.write("SeverVersion.json", "old");
  EXPECT_FALSE(DownloadFile(server.url("/SeverVersion.json"), dir.path()));
  EXPECT_EQ(dir.read("SeverVersion.json"), "old");
  // An address ending in "/" has no file name, so nothing can be saved.
  EXPECT_FALSE(DownloadFile(server.url("/folder/"), dir.path()));
}

// Missing files give empty results. The template substitutes %1 and %2 in a single pass, so "%2"
// and "%1" inside the arguments stay literal. A MaxVersion that is a number rather than a string
// is rejected.
TEST(VersionFiles, ReadAndCompare) {
  test::TempDir dir;
  EXPECT_FALSE(readLocalVersion(dir.path()));
  EXPECT_FALSE(readServerMaxVersion(dir.path()));
  dir.write("Version/LocalVersion.json",
            R"({"LocalVersion": {"CurVersion": "1.0.2", "SeverCenterURL": "http://x/v.json"}})");
  dir.write("SeverVersion.json", R"({"SeverVersion": {"MaxVersion": "1.1.0"}})");
  const auto local = readLocalVersion(dir.path());
  ASSERT_TRUE(local);
  EXPECT_EQ(local->severCenterUrl, "http://x/v.json");
  EXPECT_EQ(versionComparisonText("当前版本%1，最新版本：%2", local->curVersion, *readServerMaxVersion(dir.path())),
            "当前版本1.0.2，最新版本：1.1.0");
  EXPECT_EQ(versionComparisonText("%2 > %1", "1.0%2", "2.0%1"), "2.0%1 > 1.0%2");
  dir.write("SeverVersion.json", R"({"SeverVersion": {"MaxVersion": 5}})");
  EXPECT_FALSE(readServerMaxVersion(dir.path()));
}

}  // namespace
}  // namespace qel::update
