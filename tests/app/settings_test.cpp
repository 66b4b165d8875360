/*
 * Checks AppSettings, which reads typed values from an INI-style file by section and key and falls
 * back to fixed values where a key is missing or invalid. It also checks the setters that rewrite
 * single lines, the [PublicLed] name-to-number table, detection of the silent command line and the
 * search for the program folder. Each test writes its file into a TempDir first and then builds
 * AppSettings over that path. Written results are checked against the raw file text through
 * readFile.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// CRLF line endings and a leading comment line are used so the writer test can prove that setters
// keep both untouched.
const char* const kFullSettings =
    "; settings\r\n"
    "[Init]\r\nMutexName=CQelMainWnd\r\nResPath=res_black\r\nPreResPath1=res_default\r\nPreResPath2=res_black\r\n"
    "[Set]\r\nAutomaticallyOpenEn=1\r\nAutomaticallyHideEn=1\r\nSoftName=QelConfig\r\nLanguage=3\r\nDpiPopEn=1\r\n"
    "OverallLightControlEn=1\r\nSleepTime=10\r\nPDTime=30\r\nOnlyOnePageVersion=2\r\nSavePowerSelect=1\r\n"
    "LODHeight=1\r\nStraightLineCorrectEn=1\r\nRippleCtrlEn=1\r\nlink_website=https://example.test/\r\n"
    "[Reset]\r\nSleepTime=5\r\nPDTime=15\r\nLODHeight=1\r\nStraightLineCorrectEn=0\r\nRippleCtrlEn=1\r\n"
    "[CloseConfig]\r\nCloseOption=1\r\nRemind=0\r\n"
    "[Device]\r\nVirtualBusFolder=/tmp/bus\r\nSendDelayMs=1\r\nPollDelayMs=2\r\n"
    "[Catalogue]\r\nZipPassword=zip\r\nBlePassPhrase=ble\r\n";

TEST(AppSettings, ReadsEveryKey) {
  test::TempDir dir;
  const AppSettings settings(dir.write("res/Set.ini", kFullSettings));
  EXPECT_EQ(settings.mutexName(), "CQelMainWnd");
  EXPECT_EQ(settings.resPath(), "res_black");
  EXPECT_EQ(settings.preResPath1(), "res_default");
  EXPECT_EQ(settings.preResPath2(), "res_black");
  // The resource folder text is "./" followed by ResPath: "res_black" gives "./res_black", and a
  // missing key gives just "./".
  EXPECT_EQ(settings.resourceFolderText(), "./res_black");
  EXPECT_EQ(settings.automaticallyOpenEn(), 1);
  EXPECT_EQ(settings.automaticallyHideEn(), 1);
  EXPECT_EQ(settings.softName(), "QelConfig");
  EXPECT_EQ(settings.language(), 3);
  EXPECT_EQ(settings.dpiPopEn(), 1);
  EXPECT_EQ(settings.overallLightControlEn(), 1);
  EXPECT_EQ(settings.sleepTime(), 10);
  EXPECT_EQ(settings.pdTime(), 30);
  EXPECT_EQ(settings.onlyOnePageVersion(), 2);
  EXPECT_EQ(settings.savePowerSelect(), 1);
  EXPECT_EQ(settings.lodHeight(), 1);
  EXPECT_EQ(settings.straightLineCorrectEn(), 1);
  EXPECT_EQ(settings.rippleCtrlEn(), 1);
  EXPECT_EQ(settings.linkAddress("link_website"), "https://example.test/");
  // Reset values come from the [Reset] section even where [Set] uses the same key names, for
  // example SleepTime 5 against 10.
  const auto reset = settings.resetValues();
  EXPECT_EQ(reset.sleepTime, 5);
  EXPECT_EQ(reset.pdTime, 15);
  EXPECT_EQ(reset.lodHeight, 1);
  EXPECT_EQ(reset.straightLineCorrectEn, 0);
  EXPECT_EQ(reset.rippleCtrlEn, 1);
  EXPECT_EQ(settings.closeOption(), 1);
  EXPECT_EQ(settings.remind(), 0);
  EXPECT_EQ(settings.virtualBusFolder(), "/tmp/bus");
  EXPECT_EQ(settings.sendDelayMs(), 1);
  EXPECT_EQ(settings.pollDelayMs(), 2);
  EXPECT_EQ(settings.zipPassword(), "zip");
  EXPECT_EQ(settings.blePassPhrase(), "ble");
}

TEST(AppSettings, MissingFileReadsZeroEmptyAndDefaults) {
  test::TempDir dir;
  // forProgramFolder adds res/Set.ini to the folder. Here no such file exists, so strings read
  // empty and numbers read 0, except the device delays (50 and 20) and the two catalogue keys,
  // which have non-empty defaults.
  const auto settings = AppSettings::forProgramFolder(dir.path());
  EXPECT_EQ(settings.file(), dir / "res/Set.ini");
  EXPECT_EQ(settings.mutexName(), "");
  EXPECT_EQ(settings.resourceFolderText(), "./");
  EXPECT_EQ(settings.language(), 0);
  EXPECT_EQ(settings.sleepTime(), 0);
  EXPECT_EQ(settings.closeOption(), 0);
  EXPECT_EQ(settings.resetValues().pdTime, 0);
  EXPECT_TRUE(settings.publicLed().empty());
  EXPECT_EQ(settings.virtualBusFolder(), "");
  EXPECT_EQ(settings.sendDelayMs(), 50);
  EXPECT_EQ(settings.pollDelayMs(), 20);
  EXPECT_EQ(settings.zipPassword(), "Wd2LqY0lOj3CoA2hJ");
  EXPECT_EQ(settings.blePassPhrase(), "Qa41OnE8kI7zMa7hFe0X");
}

TEST(AppSettings, SkinFoldersThatLeadOutOfTheProgramFolderAreNotUsed) {
  struct Case {
    const char* value;
    const char* read;
  };
  // A path that stays inside the program folder is kept verbatim, even with "..". An absolute path
  // or one that climbs out is replaced: by res/res_default for ResPath and PreResPath1, and by
  // res/res_black for PreResPath2.
  const Case cases[] = {{"res/res_black", "res/res_black"},
                        {"res/../res/res_black", "res/../res/res_black"},
                        {"/etc", "res/res_default"},
                        {"../../home/other/skin", "res/res_default"},
                        {"res/../../skin", "res/res_default"}};
  for (const auto& c : cases) {
    test::TempDir dir;
    const auto file = dir.write("Set.ini", std::string("[Init]\nResPath=") + c.value + "\nPreResPath1=" + c.value +
                                               "\nPreResPath2=" + c.value + "\n");
    const AppSettings settings(file);
    EXPECT_EQ(settings.resPath(), c.read) << c.value;
    EXPECT_EQ(settings.preResPath1(), c.read) << c.value;
    EXPECT_EQ(settings.preResPath2(), std::string(c.read) == "res/res_default" ? "res/res_black" : c.read) << c.value;
  }
}

// Numbers are read as leading decimal digits after spaces. " 12 " gives 12, "7abc" gives 7, and
// "0x10" stops after the "0" and gives 0. "abc" gives 0. Delays of zero or below fall back to 50
// and 20, and an empty ZipPassword falls back to its default.
TEST(AppSettings, NumbersAreDecimalTextAndDelaysFallBackWhenNotPositive) {
  test::TempDir dir;
  const AppSettings settings(dir.write("Set.ini",
                                       "[Set]\r\nSleepTime= 12 \r\nPDTime=7abc\r\nLanguage=0x10\r\nLODHeight=abc\r\n"
                                       "[Device]\r\nSendDelayMs=0\r\nPollDelayMs=-5\r\n"
                                       "[Catalogue]\r\nZipPassword=\r\n"));
  EXPECT_EQ(settings.sleepTime(), 12);
  EXPECT_EQ(settings.pdTime(), 7);
  EXPECT_EQ(settings.language(), 0);
  EXPECT_EQ(settings.lodHeight(), 0);
  EXPECT_EQ(settings.sendDelayMs(), 50);
  EXPECT_EQ(settings.pollDelayMs(), 20);
  EXPECT_EQ(settings.zipPassword(), "Wd2LqY0lOj3CoA2hJ");
}

TEST(AppSettings, InstanceNameIsCutTo259Units) {
  test::TempDir dir;
  // 300 characters are cut to the first 259.
  const AppSettings settings(dir.write("Set.ini", "[Init]\r\nMutexName=" + std::string(300, 'n') + "\r\n"));
  EXPECT_EQ(settings.mutexName(), std::string(259, 'n'));
}

TEST(AppSettings, WritersChangeOnlyTheirLine) {
  test::TempDir dir;
  const auto file = dir.write("Set.ini", kFullSettings);
  const AppSettings settings(file);
  ASSERT_TRUE(settings.setResPath("res_default"));
  ASSERT_TRUE(settings.setAutomaticallyOpenEn(0));
  ASSERT_TRUE(settings.setAutomaticallyHideEn(0));
  ASSERT_TRUE(settings.setLanguage(1));
  ASSERT_TRUE(settings.setDpiPopEn(0));
  ASSERT_TRUE(settings.setOverallLightControlEn(0));
  ASSERT_TRUE(settings.setSleepTime(20));
  ASSERT_TRUE(settings.setPdTime(40));
  ASSERT_TRUE(settings.setSavePowerSelect(0));
  ASSERT_TRUE(settings.setLodHeight(0));
  ASSERT_TRUE(settings.setStraightLineCorrectEn(0));
  ASSERT_TRUE(settings.setRippleCtrlEn(0));
  ASSERT_TRUE(settings.setCloseOption(0));
  ASSERT_TRUE(settings.setRemind(1));

  std::string expected = kFullSettings;
  // The expected text is the original with each pair's first match replaced. "ResPath=res_black"
  // also occurs inside "PreResPath2=res_black", but the real ResPath line comes first. The
  // LODHeight pair is anchored by "\n" and "link" because "LODHeight=1" also appears in [Reset],
  // which follows [Set].
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"ResPath=res_black", "ResPath=res_default"},
           {"AutomaticallyOpenEn=1", "AutomaticallyOpenEn=0"},
           {"AutomaticallyHideEn=1", "AutomaticallyHideEn=0"},
           {"Language=3", "Language=1"},
           {"DpiPopEn=1", "DpiPopEn=0"},
           {"OverallLightControlEn=1", "OverallLightControlEn=0"},
           {"SleepTime=10", "SleepTime=20"},
           {"PDTime=30", "PDTime=40"},
           {"SavePowerSelect=1", "SavePowerSelect=0"},
           {"\nLODHeight=1\r\nStraightLineCorrectEn=1\r\nRippleCtrlEn=1\r\nlink",
            "\nLODHeight=0\r\nStraightLineCorrectEn=0\r\nRippleCtrlEn=0\r\nlink"},
           {"CloseOption=1\r\nRemind=0", "CloseOption=0\r\nRemind=1"},
       }) {
    const auto at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  }
  EXPECT_EQ(readFile(file), expected);
}

TEST(AppSettings, PublicLedSkipsEmptyValuesAndOverlongEntries) {
  test::TempDir dir;
  // Entry "name" has an empty value and is skipped. The 250-unit entry is dropped as too long,
  // "bare" has no '=' and is skipped, and the reading stops at [Next]. The second "before" does
  // not replace the first: the expected map keeps 12, not 99.
  const std::string longName(246, 'L');  // with "=123" the entry holds 250 units
  const AppSettings settings(dir.write("Set.ini", "[PublicLed]\r\nname=\r\nbefore=12\r\n" + longName +
                                                      "=123\r\nafter= 7 \r\nbare\r\nneg=-3\r\nword=abc\r\nbefore=99\r\n"
                                                      "[Next]\r\nother=1\r\n"));
  const std::map<std::string, int> expected = {{"before", 12}, {"after", 7}, {"neg", -3}, {"word", 0}};
  EXPECT_EQ(settings.publicLed(), expected);
}

TEST(AppSettings, PublicLedEntryOf199UnitsIsKept) {
  test::TempDir dir;
  // 196 + "=42" is 199 units and is kept; the same name plus "x" with "=43" makes 200 units and is
  // dropped.
  const std::string name(196, 'n');  // "=" and "42" make 199 units
  const AppSettings settings(dir.write("Set.ini", "[PublicLed]\r\n" + name + "=42\r\n" + name + "x=43\r\n"));
  const std::map<std::string, int> expected = {{name, 42}};
  EXPECT_EQ(settings.publicLed(), expected);
}

TEST(CommandLine, OnlyTheExactWordSilentCounts) {
  EXPECT_TRUE(isSilentCommandLine("-silent"));
  // Only the exact text "-silent" counts: no surrounding spaces, other case, extra words or
  // doubled dash.
  for (const char* line : {" -silent", "-silent ", "-SILENT", "-Silent", "silent", "", "-silent -x", "--silent"}) {
    EXPECT_FALSE(isSilentCommandLine(line)) << '"' << line << '"';
  }
  const char* const one[] = {"/opt/qel/qel", "-silent"};
  // commandLineText skips the program path and joins the remaining arguments with single spaces. A
  // lone program path gives the empty string.
  EXPECT_EQ(commandLineText(2, one), "-silent");
  const char* const two[] = {"/opt/qel/qel", " -silent", "x"};
  EXPECT_EQ(commandLineText(3, two), " -silent x");
  const char* const none[] = {"/opt/qel/qel"};
  EXPECT_EQ(commandLineText(1, none), "");
}

TEST(CommandLine, HiddenStartNeedsBothFlagsAndSilent) {
  struct Row {
    const char* flags;
    const char* commandLine;
    bool hidden;
  };
  // A hidden start needs both flags set to 1 and the exact silent command line; losing any one of
  // the three shows the window.
  const Row rows[] = {
      {"AutomaticallyOpenEn=1\r\nAutomaticallyHideEn=1", "-silent", true},
      {"AutomaticallyOpenEn=1\r\nAutomaticallyHideEn=0", "-silent", false},
      {"AutomaticallyOpenEn=0\r\nAutomaticallyHideEn=1", "-silent", false},
      {"AutomaticallyOpenEn=1\r\nAutomaticallyHideEn=1", "", false},
      {"AutomaticallyOpenEn=1\r\nAutomaticallyHideEn=1", " -silent", false},
  };
  test::TempDir dir;
  for (const auto& row : rows) {
    const AppSettings settings(dir.write("Set.ini", std::string("[Set]\r\n") + row.flags + "\r\n"));
    EXPECT_EQ(settings.startsHidden(row.commandLine), row.hidden) << row.flags << " / " << row.commandLine;
  }
}

TEST(ProgramFolder, PrefersTheProgramsOwnFolderThenTheSourceTree) {
  test::TempDir dir;
  // An installed program with its settings.
  dir.write("installed/res/Set.ini", "");
  // The folder holding the program counts when it has res/Set.ini.
  EXPECT_EQ(findProgramFolder(dir / "installed/qel"), dir / "installed");
  // A build folder inside the source tree.
  dir.write("src/CMakeLists.txt", "");
  dir.write("src/res/Set.ini", "");
  // From a build folder, an ancestor that holds both CMakeLists.txt and res/Set.ini is taken.
  EXPECT_EQ(findProgramFolder(dir / "src/build/tests/test_x"), dir / "src");
  // A build folder elsewhere, configured from that tree.
  dir.write("out/CMakeCache.txt", "FOO:STRING=1\nCMAKE_HOME_DIRECTORY:INTERNAL=" + (dir / "src").string() + "\n");
  // CMAKE_HOME_DIRECTORY in a CMakeCache.txt found above the program names the tree; other cache
  // lines are ignored.
  EXPECT_EQ(findProgramFolder(dir / "out/bin/qel"), dir / "src");
  // Nothing anywhere: the program's folder.
  EXPECT_EQ(findProgramFolder(dir / "bare/qel"), dir / "bare");
  // A tree without settings is not taken.
  dir.write("other/CMakeLists.txt", "");
  // A CMakeLists.txt without res/Set.ini beside it is passed over, so the program's own folder is
  // the answer.
  EXPECT_EQ(findProgramFolder(dir / "other/build/qel"), dir / "other/build");
}

TEST(ProgramFolder, RunningTestFindsTheSourceTreeSettings) {
  // With no argument the running test executable is the starting point. The paths are compared
  // after weakly_canonical because the two can spell the same folder differently.
  const auto folder = findProgramFolder();
  if (fs::exists(test::sourceDir() / "res/Set.ini")) {
    EXPECT_EQ(fs::weakly_canonical(folder), fs::weakly_canonical(test::sourceDir()));
  } else {
    EXPECT_EQ(folder, fs::read_symlink("/proc/self/exe").parent_path());
  }
  EXPECT_EQ(settingsFilePath(folder), folder / "res/Set.ini");
}

}  // namespace
}  // namespace qel
