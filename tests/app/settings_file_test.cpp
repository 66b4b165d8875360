/*
 * Checks ensureSettingsFile, which makes sure a usable settings file sits at the working path and
 * reports which of four states it found: Intact, Recreated, Replaced or Unusable. A usable factory
 * copy is the source for a rebuilt file. When there is none, builtInSettingsText is written
 * instead. A rejected file is renamed with an ".unreadable" extension beside the original and
 * reported through the FileNotices singleton. That singleton is shared by every case, so each
 * check clears it before the call and takes its notices after.
 */
#include "app/settings_file.h"

#include <gtest/gtest.h>

#include "app/settings.h"
#include "platform/file_io.h"
#include "platform/file_notices.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Collects the kept-aside copies in one folder by their ".unreadable" extension.
// directory_iterator gives no order, so the tests rely on the result only when it holds exactly
// one path.
std::vector<fs::path> keptAside(const fs::path& folder) {
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".unreadable") copies.push_back(entry.path());
  }
  return copies;
}

const std::string kFactory = "[Init]\nMutexName=Factory\nResPath=res/res_default\n[Set]\nLanguage=1\n";

TEST(SettingsFile, AMissingOrUnreadableFileIsRebuiltFromTheFactoryCopy) {
  struct Case {
    const char* name;
    std::optional<std::string> working;  // nullopt: missing
    SettingsFileState state;
  } cases[] = {
      {"missing", std::nullopt, SettingsFileState::Recreated},
      {"empty", "", SettingsFileState::Replaced},
      {"binary garbage", std::string("\x00\xFF\xFE\x01garbage\x00", 12), SettingsFileState::Replaced},
      {"text without sections", "this is not a settings file", SettingsFileState::Replaced},
      {"no skin folder", "[Init]\nMutexName=Mine\n[Set]\nLanguage=3\n", SettingsFileState::Replaced},
      {"intact", "[Init]\nMutexName=Mine\nResPath=res/res_black\n", SettingsFileState::Intact},
  };
  // Every case gets a fresh TempDir and an emptied notice list, so a copy or notice left by one
  // case cannot be counted in the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileNotices::instance().clear();
    test::TempDir dir;
    const auto factory = dir.write("program/res/Set.ini", kFactory);
    const auto file = dir / "user/res/Set.ini";
    fs::create_directories(file.parent_path());
    if (c.working) dir.write("user/res/Set.ini", *c.working);

    EXPECT_EQ(ensureSettingsFile(file, factory), c.state);
    const auto notices = FileNotices::instance().take();
    const auto copies = keptAside(file.parent_path());
    // An intact file must come back byte for byte and raise no notice; nothing else is checked for
    // it.
    if (c.state == SettingsFileState::Intact) {
      EXPECT_EQ(readFile(file), c.working);
      EXPECT_TRUE(notices.empty());
      continue;
    }
    EXPECT_EQ(readFile(file), kFactory);
    EXPECT_EQ(AppSettings(file).mutexName(), "Factory");
    // A missing file has nothing worth keeping, so it is recreated silently. A rejected file
    // yields exactly one notice naming both paths, and the copy keeps the original bytes,
    // including the embedded NULs of the binary case.
    if (c.state == SettingsFileState::Recreated) {
      EXPECT_TRUE(notices.empty());
      EXPECT_TRUE(copies.empty());
    } else {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].file, file);
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(notices[0].keptAside, copies[0]);
      EXPECT_EQ(readFile(copies[0]), c.working);
    }
  }
}

TEST(SettingsFile, WithoutAUsableFactoryCopyTheBuiltInValuesAreWritten) {
  // The empty text stands for an absent factory copy, because its write is skipped below.
  // "garbage" is a factory copy that exists but is rejected. Both fall through to the built-in
  // text, whose instance name reads as "CQelMainWnd".
  for (const char* factoryText : {"", "garbage"}) {
    SCOPED_TRACE(factoryText);
    test::TempDir dir;
    const auto factory = dir / "program/res/Set.ini";
    if (*factoryText) dir.write("program/res/Set.ini", factoryText);
    const auto file = dir / "res/Set.ini";
    fs::create_directories(file.parent_path());
    EXPECT_EQ(ensureSettingsFile(file, factory), SettingsFileState::Recreated);
    EXPECT_EQ(readFile(file), std::string(builtInSettingsText()));
    EXPECT_EQ(AppSettings(file).mutexName(), "CQelMainWnd");
  }
  // The working file is the shipped one itself: it cannot be its own factory copy.
  FileNotices::instance().clear();
  test::TempDir dir;
  const auto file = dir.write("res/Set.ini", "garbage");
  // When the working path and the factory path are the same file, the factory copy is not used.
  // The file counts as Replaced, gets the built-in text and raises one notice.
  EXPECT_EQ(ensureSettingsFile(file, file), SettingsFileState::Replaced);
  EXPECT_EQ(readFile(file), std::string(builtInSettingsText()));
  EXPECT_EQ(FileNotices::instance().take().size(), 1u);
}

TEST(SettingsFile, TheBuiltInCopyIsTheShippedFile) {
  // Ties the compiled-in text to the shipped tools/data/res/Set.ini, so editing one without the
  // other fails here.
  EXPECT_EQ(std::string(builtInSettingsText()), readFile(test::sourceDir() / "tools/data/res/Set.ini"));
}

TEST(SettingsFile, AFolderInItsPlaceIsLeftAloneAndReported) {
  FileNotices::instance().clear();
  test::TempDir dir;
  const auto file = dir / "res/Set.ini";
  fs::create_directories(file / "inside");
  // A directory standing where the file should be gives Unusable; its contents survive and one
  // notice is raised. The factory path "none" does not exist.
  EXPECT_EQ(ensureSettingsFile(file, dir / "none"), SettingsFileState::Unusable);
  EXPECT_TRUE(fs::is_directory(file / "inside"));
  EXPECT_EQ(FileNotices::instance().take().size(), 1u);
}

}  // namespace
}  // namespace qel
