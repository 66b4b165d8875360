// `cmake --install` into a temporary prefix, and the installed program started by a
// user who cannot write its folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/settings.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Wraps the path in single quotes so the shell that std::system starts takes a path with spaces as
// one word.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Reads the build tree's CMake cache and looks for the GUI option set to ON; a missing or
// unreadable cache counts as a build without the GUI.
bool builtWithGui() {
  const auto cache = readFile(test::binaryDir() / "CMakeCache.txt");
  return cache && cache->find("QEL_BUILD_GUI:BOOL=ON") != std::string::npos;
}

// Each test gets a fresh temporary folder and runs the real install of the build tree into its
// prefix before the test body; a non-zero exit fails the test and prints the install log.
class Install : public testing::Test {
 protected:
  void SetUp() override {
    // Adds every permission bit to the temporary folder so that, when the start test runs as root,
    // the unprivileged user 65534 can enter it.
    fs::permissions(dir.path(), fs::perms::all, fs::perm_options::add);  // others may enter (the start test)
    const std::string command = "cmake --install " + quoted(test::binaryDir()) + " --prefix " + quoted(prefix()) +
                                " >" + quoted(dir / "install.log") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("install.log");
  }
  fs::path prefix() const { return dir / "prefix"; }
  // The program, its tool and its res tree are installed here under the prefix, and bin/ only
  // holds links into it.
  fs::path programFolder() const { return prefix() / "lib/qel-config"; }

  test::TempDir dir;
};

TEST_F(Install, PutsProgramFactoryTreeRuleEntryAndIcon) {
  for (const char* file : {"res/Set.ini", "res/Language/lan_en.ini", "res/Language/ExFont.json",
                           "res/res_default/Setting.ui", "res/res_black/CloseWnd.ui", "res/Home/Icons/Ndevice.zip",
                           "res/KeyboardDock/K87/Config/KBConfig.json", "res/KeyboardDock/K87/Position/KBKey.json",
                           "res/MouseDock/M7/Config/MouseConfig.json", "res/MacroDock/MacroData/macroConfig.json"}) {
    EXPECT_TRUE(fs::is_regular_file(programFolder() / file)) << file;
  }
  EXPECT_FALSE(fs::exists(programFolder() / "res/Home/Icons/Ndevice.json")) << "extracted at run time only";
  EXPECT_TRUE(fs::is_regular_file(prefix() / "lib/udev/rules.d/70-qel-devices.rules"));
  EXPECT_TRUE(fs::is_regular_file(prefix() / "share/icons/hicolor/scalable/apps/qel-config.svg"));
  const std::string entry = dir.read("prefix/share/applications/qel-config.desktop");
  // The Exec line must name the absolute, double-quoted path of bin/qel-config under this prefix,
  // matched as a whole line between newlines.
  EXPECT_NE(entry.find("\nExec=\"" + (prefix() / "bin/qel-config").string() + "\"\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=qel-config\n"), std::string::npos);

  // The command-line tool, its link and its completion, made from its command table.
  ASSERT_TRUE(fs::is_symlink(prefix() / "bin/qelctl"));
  // canonical follows the link, so equal results mean bin/qelctl points at the tool inside the
  // program folder.
  EXPECT_EQ(fs::canonical(prefix() / "bin/qelctl"), fs::canonical(programFolder() / "qelctl"));
  const std::string completion = dir.read("prefix/share/bash-completion/completions/qelctl");
  EXPECT_NE(completion.find("complete -o default -F _qelctl qelctl"), std::string::npos) << completion;
  EXPECT_NE(completion.find("keyboard) words=\"apply export import"), std::string::npos) << completion;

  // Without the GUI build there is no qel-config program, so the checks on it end here.
  if (!builtWithGui()) return;
  ASSERT_TRUE(fs::is_symlink(prefix() / "bin/qel-config"));
  EXPECT_EQ(fs::canonical(prefix() / "bin/qel-config"), fs::canonical(programFolder() / "qel-config"));
  // Given the resolved program path, findProgramFolder must arrive at the same program folder the
  // install made.
  EXPECT_EQ(findProgramFolder(fs::canonical(prefix() / "bin/qel-config")), fs::canonical(programFolder()));
}

TEST_F(Install, TheInstalledProgramStartsFromAFolderItCannotWrite) {
  ASSERT_TRUE(builtWithGui()) << "the program is built with QEL_BUILD_GUI=ON only";
  const fs::path home = dir / "home";
  fs::create_directories(home / "data");
  fs::create_directories(dir / "shots");
  std::string user;
  // As root, the program is started through setpriv as uid and gid 65534 with no extra groups, and
  // only the folders it must write get all permission bits; root-owned installed files stay
  // unwritable to that user.
  if (::geteuid() == 0) {
    // The installed files stay root's; the program runs as an ordinary user.
    for (const auto& folder : {home, home / "data", dir / "shots"}) fs::permissions(folder, fs::perms::all);
    user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  } else {
    // As an ordinary user the installed files are the user's own, so the write bits are taken from
    // every file and folder under the program folder instead.
    for (const auto& entry : fs::recursive_directory_iterator(programFolder())) {
      fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
  }
  // Read before the run so the program can be shown to have left the factory settings file
  // untouched.
  const std::string settingsBefore = dir.read("prefix/lib/qel-config/res/Set.ini");
  // QEL_SETTINGS_FILE is removed and HOME and the XDG folders point into the temporary folder; the
  // offscreen platform lets Qt run without a display, leak checks are off, and the screenshot
  // variables send pictures to shots.
  const std::string command =
      user + "env -u QEL_SETTINGS_FILE HOME=" + quoted(home) + " XDG_DATA_HOME=" + quoted(home / "data") +
      " XDG_CONFIG_HOME=" + quoted(home / "config") + " XDG_RUNTIME_DIR=" + quoted(home) +
      " ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen QEL_SCREENSHOTS=main QEL_SCREENSHOT_DIR=" +
      quoted(dir / "shots") + " " + quoted(prefix() / "bin/qel-config") + " >" + quoted(dir / "shots/run.log") +
      " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << dir.read("shots/run.log");
  bool pictured = false;
  // Any .png file in shots counts as a picture.
  for (const auto& entry : fs::directory_iterator(dir / "shots")) pictured |= entry.path().extension() == ".png";
  EXPECT_TRUE(pictured) << dir.read("shots/run.log");
  EXPECT_EQ(dir.read("prefix/lib/qel-config/res/Set.ini"), settingsBefore);
  // It worked on a copy of its tree in the user's data folder.
  EXPECT_TRUE(fs::is_regular_file(home / "data/qel-config/res/Set.ini"));
  // A file from res_default shows that the whole tree was copied, not only the settings file.
  EXPECT_TRUE(fs::is_regular_file(home / "data/qel-config/res/res_default/MainWnd.ui"));
}

}  // namespace
}  // namespace qel
