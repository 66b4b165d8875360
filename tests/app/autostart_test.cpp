/*
 * Tests the autostart entry. They check that applyAutostartSettings writes or removes a .desktop
 * file under a temporary folder as the settings file says, and how the Exec line quotes and
 * escapes the program path. They also check how SoftName becomes a file name, that an unusable
 * name or folder changes nothing, and how the autostart folder follows XDG_CONFIG_HOME. Each call
 * to the fixture's settings() writes a fresh res/Set.ini.
 */
#include "app/autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/settings.h"
#include "platform/debug_log.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

class Autostart : public testing::Test {
 protected:
  test::TempDir dir;
  // The program path is only text written into the entry.
  AutostartPlace place{dir / "config/autostart", "/opt/qel/qel-config"};
  // softName defaults to "QelConfig", the name entry() reads back.
  AppSettings settings(std::string_view open, std::string_view hide, std::string_view softName = "QelConfig") {
    return AppSettings(dir.write("res/Set.ini", "[Set]\nAutomaticallyOpenEn=" + std::string(open) +
                                                    "\nAutomaticallyHideEn=" + std::string(hide) +
                                                    "\nSoftName=" + std::string(softName) + "\n"));
  }
  std::string entry() const { return dir.read("config/autostart/QelConfig.desktop"); }
};

TEST_F(Autostart, EntryCarriesTheQuotedProgramAndSilentWhenHidden) {
  ASSERT_TRUE(applyAutostartSettings(settings("1", "1"), place));
  // With both keys on, the entry exists and Exec carries -silent. Turning hide off drops -silent.
  EXPECT_NE(entry().find("\nExec=\"/opt/qel/qel-config\" -silent\n"), std::string::npos) << entry();
  EXPECT_NE(entry().find("\nName=QelConfig\n"), std::string::npos);
  EXPECT_EQ(autostartCommand(place.program, true), "\"/opt/qel/qel-config\" -silent");

  ASSERT_TRUE(applyAutostartSettings(settings("1", "0"), place));
  EXPECT_NE(entry().find("\nExec=\"/opt/qel/qel-config\"\n"), std::string::npos) << entry();
  EXPECT_EQ(autostartCommand(place.program, false), "\"/opt/qel/qel-config\"");
}

TEST_F(Autostart, StartUpCheckRemovesTheEntryWhenAutostartIsOff) {
  ASSERT_TRUE(enableAutostart(place, "QelConfig", true));
  ASSERT_TRUE(autostartEntryExists(place, "QelConfig"));
  // With open at 0 the entry is removed even though hide is 1. A second call with no entry left
  // still succeeds.
  EXPECT_TRUE(applyAutostartSettings(settings("0", "1"), place));
  EXPECT_FALSE(autostartEntryExists(place, "QelConfig"));
  EXPECT_TRUE(applyAutostartSettings(settings("0", "0"), place)) << "no entry to remove is fine";
}

TEST_F(Autostart, SpecialCharactersInTheProgramPathAreEscaped) {
  const AutostartPlace odd{place.folder, "/opt/my \"q\" $HOME\\100%/qel"};
  ASSERT_TRUE(enableAutostart(odd, "QelConfig", true));
  // The C++ literal doubles each backslash. In the file, a double quote becomes \\", a dollar sign
  // \\$, a backslash four backslashes, and a percent sign %%.
  EXPECT_NE(entry().find("\nExec=\"/opt/my \\\\\"q\\\\\" \\\\$HOME\\\\\\\\100%%/qel\" -silent\n"), std::string::npos)
      << entry();
}

TEST(AutostartName, SoftNameCannotLeaveTheFolder) {
  struct Case {
    std::string_view softName;
    std::optional<std::string> fileName;
  };
  // Slashes and newlines become underscores, while dots and spaces stay. An empty name, ".." and "
  // . " give no file name.
  const Case cases[] = {
      {"QelConfig", "QelConfig.desktop"},
      {"../../.bashrc", ".._.._.bashrc.desktop"},
      {"/etc/x", "_etc_x.desktop"},
      {"a\nb", "a_b.desktop"},
      {"Qel Config", "Qel Config.desktop"},
      {"", std::nullopt},
      {"..", std::nullopt},
      {" . ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(autostartFileName(c.softName), c.fileName) << c.softName;
}

TEST_F(Autostart, UnusableNameOrFolderChangesNothing) {
  DebugCapture log;
  // An unusable name fails before the folder is even created.
  EXPECT_FALSE(enableAutostart(place, "", false));
  EXPECT_FALSE(fs::exists(place.folder));

  // A file where the folder should be: the folder cannot be made or written.
  dir.write("blocked", "a file");
  const AutostartPlace blocked{dir / "blocked/autostart", place.program};
  EXPECT_FALSE(enableAutostart(blocked, "QelConfig", false));
  EXPECT_EQ(dir.read("blocked"), "a file");
  EXPECT_TRUE(log.contains("autostart: cannot write"));
}

TEST(AutostartFolder, FollowsXdgConfigHome) {
  // Both variables are restored at the end so later tests see the original environment; HOME is
  // set to "/root" if it was unset. The second case shows a relative XDG_CONFIG_HOME being ignored
  // in favour of HOME/.config.
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string restore = saved ? saved : "";
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/root";
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(autostartFolder(), fs::path("/tmp/cfg/autostart"));
  setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(autostartFolder(), fs::path("/home/u/.config/autostart"));
  if (saved)
    setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace qel
