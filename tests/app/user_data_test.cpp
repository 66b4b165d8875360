/*
 * Tests how resolveWorkingFolder chooses between the program folder and a copy under
 * XDG_DATA_HOME, with writability decided by an injected predicate rather than the file system.
 * The fixture points XDG_DATA_HOME at its temporary folder, seeds a small res tree, and puts the
 * old value back afterwards. The cases are a writable folder used in place, a read-only one copied
 * on the first start and then kept with the user's edits, and a fallback when no copy can be made.
 * Two free tests check the name rules of userDataFolder and what resourceTreeWritable needs.
 */
#include "app/user_data.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_dir.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

class UserData : public testing::Test {
 protected:
  UserData() {
    // An unset variable is saved as empty, so the destructor unsets it again.
    saved_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    dir.write("program/res/Set.ini", "[Set]\nSleepTime=10\n");
    dir.write("program/res/Language/lan_en.ini", "[OthersUI]\nExit=Exit\n");
    dir.write("program/res/res_default/MainWnd.ui", "<ui/>");
  }
  ~UserData() override {
    if (saved_.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", saved_.c_str(), 1);
  }
  WorkingFolder resolve(bool writable) const {
    // The predicate ignores the path and returns the fixed answer.
    return resolveWorkingFolder(dir / "program", "qel-config", [writable](const fs::path&) { return writable; });
  }

  test::TempDir dir;

 private:
  std::string saved_;
};

TEST_F(UserData, AWritableProgramFolderIsUsedAsItIs) {
  const auto working = resolve(true);
  EXPECT_EQ(working.folder, dir / "program");
  EXPECT_FALSE(working.userCopy);
  // When the folder is used in place, the data folder is not even created.
  EXPECT_FALSE(fs::exists(dir / "data"));
}

TEST_F(UserData, AReadOnlyInstallWorksFromAUserCopyKeptOnLaterStarts) {
  const auto first = resolve(false);
  EXPECT_TRUE(first.userCopy);
  EXPECT_EQ(first.folder, dir / "data/qel-config");
  EXPECT_EQ(dir.read("data/qel-config/res/Set.ini"), "[Set]\nSleepTime=10\n");
  EXPECT_EQ(dir.read("data/qel-config/res/res_default/MainWnd.ui"), "<ui/>");

  // The user changes a setting; a newer install changes the factory file and adds one.
  dir.write("data/qel-config/res/Set.ini", "[Set]\nSleepTime=33\n");
  dir.write("program/res/Set.ini", "[Set]\nSleepTime=5\n");
  dir.write("program/res/Language/lan_de.ini", "[OthersUI]\nExit=Beenden\n");
  const auto later = resolve(false);
  EXPECT_EQ(later.folder, first.folder);
  // The user's edit wins over the newer factory Set.ini, while the newly shipped lan_de.ini still
  // reaches the copy.
  EXPECT_EQ(dir.read("data/qel-config/res/Set.ini"), "[Set]\nSleepTime=33\n");
  EXPECT_EQ(dir.read("data/qel-config/res/Language/lan_de.ini"), "[OthersUI]\nExit=Beenden\n");
}

TEST_F(UserData, NoUsableCopyFallsBackToTheProgramFolder) {
  // A regular file at the data path keeps the copy folder from being created.
  dir.write("data", "a file where the data folder should be");
  const auto working = resolve(false);
  EXPECT_FALSE(working.userCopy);
  EXPECT_EQ(working.folder, dir / "program");
}

TEST(UserDataFolder, NameStaysInsideTheDataFolder) {
  setenv("XDG_DATA_HOME", "/tmp/d", 1);
  EXPECT_EQ(userDataFolder("qel-config"), fs::path("/tmp/d/qel-config"));
  // A name that is empty, is a dot entry or has a slash yields nullopt.
  for (const char* bad : {"", ".", "..", "a/b", "../x"}) EXPECT_EQ(userDataFolder(bad), std::nullopt) << bad;
  unsetenv("XDG_DATA_HOME");
}

TEST(ResourceTreeWritable, NeedsTheSettingsFile) {
  test::TempDir dir;
  // The empty folder has no res/Set.ini; an empty file is enough to make it count.
  EXPECT_FALSE(resourceTreeWritable(dir.path()));
  dir.write("res/Set.ini", "");
  EXPECT_TRUE(resourceTreeWritable(dir.path()));
}

}  // namespace
}  // namespace qel
