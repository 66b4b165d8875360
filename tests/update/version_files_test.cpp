/*
 * Tests the readers of SeverVersion.json, Version/LocalVersion.json and VersionInfo.json. A file
 * that is missing reads as absent and is not reported. A file that exists but cannot be used also
 * reads as absent, is reported through the process-wide FileNotices, and leaves a copy with the
 * extension .unreadable beside it.
 */
#include "update/version_files.h"

#include <gtest/gtest.h>

#include "platform/file_notices.h"
#include "support/temp_dir.h"
#include "update/version_check.h"

namespace qel::update {
namespace {

namespace fs = std::filesystem;

// Counts only entries directly in folder; subfolders are not searched, so each folder is checked
// separately.
std::size_t keptAsideCopies(const fs::path& folder) {
  std::size_t copies = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".unreadable") ++copies;
  }
  return copies;
}

TEST(VersionFiles, ADamagedFileIsReportedAndKeptAsideAndReadsAsAbsent) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"not JSON", R"({"SeverVersion": {"MaxVersion": "1.1.0")"},
      {"empty", ""},
      {"wrong type", R"({"SeverVersion": {"MaxVersion": 5}})"},
      {"wrong shape", R"(["SeverVersion", "MaxVersion"])"},
      {"nested too deep",
       R"({"SeverVersion": {"MaxVersion": "1.1.0", "x": )" + std::string(200, '[') + std::string(200, ']') + "}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // FileNotices is a shared singleton, so it is cleared for each case to keep earlier notices
    // out of the count.
    FileNotices::instance().clear();
    test::TempDir dir;
    dir.write("SeverVersion.json", c.text);
    dir.write("Version/LocalVersion.json", c.text);
    dir.write("AutoUpdate/res/version/VersionInfo.json", c.text);
    EXPECT_FALSE(readServerMaxVersion(dir.path()));
    EXPECT_FALSE(readLocalVersion(dir.path()));
    EXPECT_FALSE(readVersionInfo(versionInfoPath(dir.path())));
    const auto notices = FileNotices::instance().take();
    // One notice per damaged file, in the order the readers ran, which lets the first two be
    // matched by path.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].file, dir / "SeverVersion.json");
    EXPECT_EQ(notices[1].file, dir / "Version/LocalVersion.json");
    // One kept-aside copy in each of the two folders checked.
    EXPECT_EQ(keptAsideCopies(dir.path()), 1u);
    EXPECT_EQ(keptAsideCopies(dir / "Version"), 1u);
    EXPECT_EQ(dir.read("SeverVersion.json"), c.text);  // kept in place for the next download to replace
  }
}

TEST(VersionFiles, MissingFilesAreNotReported) {
  FileNotices::instance().clear();
  test::TempDir dir;
  EXPECT_FALSE(readServerMaxVersion(dir.path()));
  EXPECT_FALSE(readLocalVersion(dir.path()));
  EXPECT_FALSE(readVersionInfo(versionInfoPath(dir.path())));
  EXPECT_TRUE(FileNotices::instance().take().empty());
}

// Accepted only when SeverVersion is an object holding a string MaxVersion; extra members anywhere
// do not matter.
TEST(VersionFiles, OnlyAVersionDescriptionCountsAsOne) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {
      {R"({"SeverVersion": {"MaxVersion": "1.2.0"}})", true},
      {R"({"SeverVersion": {"MaxVersion": "1.2.0", "Notes": ["a"]}, "Other": 1})", true},
      {R"({"SeverVersion": {"MaxVersion": 1.2}})", false},
      {R"({"SeverVersion": "1.2.0"})", false},
      {R"({"MaxVersion": "1.2.0"})", false},
      {R"([])", false},
      {"", false},
      {"<html></html>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isServerVersionText(c.text), c.accepted) << c.text;
}

}  // namespace
}  // namespace qel::update
