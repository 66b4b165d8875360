/*
 * Checks the language layer against files written into a temporary program folder: how table
 * indexes map to codes and res/Language paths, how LanguageTexts reads a chosen file and falls
 * back to English per id, title and control list, and what long, garbled, unreadable or missing
 * files do. FileNotices and the debug log show which failures are reported. It also checks what
 * availableLanguages lists and how readFontList filters font entries.
 */
#include <gtest/gtest.h>

#include "app/language_file.h"
#include "app/language_fonts.h"
#include "app/language_table.h"
#include "platform/debug_log.h"
#include "platform/file_notices.h"
#include "platform/ini_profile.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

// English fixture the fallback cases compare against: "Title EN", "Sans EN", the OthersUI, MacroUI
// and Macro texts, and one control, opt_routine=1.
const char* const kEnglish =
    "[WindowName]\nWindowName=Title EN\nLanguageName=English\n[FontName]\nFontName=Sans EN\n"
    "[OthersUI]\nSetting=Settings\nExit=Exit\nOnlyEnglish=Only in English\n"
    "[MacroUI]\nNew Macro=New macro\n[Macro]\nDelay=Delay\n"
    "[Controls]\nopt_routine=1\n";

TEST(LanguageTable, IndexesOutsideTheTableMeanEnglish) {
  const std::filesystem::path program("/opt/q");
  // Index 1 is English itself; -1, 23 and 57 lie outside the table, whose last entry here is 22
  // (lan_sl), and all give the English file.
  for (const int index : {1, 57, -1, 23}) {
    EXPECT_EQ(languageFilePath(program, index), program / "res/Language/lan_en.ini") << index;
  }
  EXPECT_EQ(languageFilePath(program, 0), program / "res/Language/lan_cn.ini");
  EXPECT_EQ(languageFilePath(program, 22), program / "res/Language/lan_sl.ini");
  EXPECT_EQ(languageCode(12), "lan_jp");
  EXPECT_EQ(languageIndexOfCode("lan_pobr"), 18);
  // An unknown code gives -1, not an English fallback.
  EXPECT_EQ(languageIndexOfCode("lan_xx"), -1);
}

class LanguageFiles : public testing::Test {
 protected:
  test::TempDir dir;
  // Loads with the temporary folder as the program folder, so the res/Language paths resolve
  // inside it.
  LanguageTexts load(int index) const { return LanguageTexts::load(dir.path(), index); }
};

TEST_F(LanguageFiles, ReadsTitleFontTextsAndControls) {
  // Setting appears in OthersUI and, in other case, in KeyboardUI; the OthersUI value wins and
  // lookups ignore case, as "SETTING" shows. label_x=abc is kept with 0, after opt_routine in file
  // order.
  dir.write("res/Language/lan_de.ini",
            "[WindowName]\nWindowName=Titel\n[FontName]\nFontName=Sans DE\n"
            "[OthersUI]\nSetting=Einstellungen\n[KeyboardUI]\nsetting=ignored: OthersUI comes first\n"
            "[Controls]\nopt_routine=2\nlabel_x=abc\n");
  dir.write("res/Language/lan_en.ini", kEnglish);
  const auto german = load(4);
  EXPECT_TRUE(german.hasOwnFile());
  EXPECT_EQ(german.code(), "lan_de");
  EXPECT_EQ(german.windowName(), "Titel");
  EXPECT_EQ(german.fontName(), "Sans DE");
  EXPECT_EQ(german.text("Setting"), "Einstellungen");
  EXPECT_EQ(german.text("SETTING"), "Einstellungen");
  EXPECT_EQ(german.controls(), (std::vector<ControlAdjustment>{{"opt_routine", 2}, {"label_x", 0}}));
}

// A missing file, or an id the file lacks, shows the English text, never an empty one.
TEST_F(LanguageFiles, FallsBackToEnglish) {
  dir.write("res/Language/lan_en.ini", kEnglish);
  dir.write("res/Language/lan_fr.ini", "[OthersUI]\nSetting=Paramètres\n");
  const auto french = load(2);
  EXPECT_EQ(french.text("Setting"), "Paramètres");
  // Ids the French file lacks, from any section, come from the English file; so does the title, as
  // French has no WindowName section.
  EXPECT_EQ(french.text("OnlyEnglish"), "Only in English");
  EXPECT_EQ(french.text("New Macro"), "New macro");
  EXPECT_EQ(french.windowName(), "Title EN");
  // An id in neither file gives an empty text, and hasText tells that apart from a real empty
  // translation.
  EXPECT_EQ(french.text("NoSuchId"), "");
  EXPECT_FALSE(french.hasText("NoSuchId"));

  DebugCapture log;
  // Index 6 has no file: its code still names lan_it, every value including the controls comes
  // from English, and the debug log names the missing file.
  const auto italian = load(6);  // no file at all
  EXPECT_FALSE(italian.hasOwnFile());
  EXPECT_EQ(italian.code(), "lan_it");
  EXPECT_EQ(italian.text("Exit"), "Exit");
  EXPECT_EQ(italian.windowName(), "Title EN");
  EXPECT_EQ(italian.fontName(), "Sans EN");
  EXPECT_EQ(italian.controls(), (std::vector<ControlAdjustment>{{"opt_routine", 1}}));
  EXPECT_TRUE(log.contains("lan_it.ini"));
}

// A text section far past 4096 units (a cut there would drop its last texts silently).
TEST_F(LanguageFiles, LongSectionsAreReadToTheirLastText) {
  std::string section = "[OthersUI]\n";
  for (int i = 0; i < 400; ++i)
    section += "Text" + std::to_string(i) + "=Translated text number " + std::to_string(i) + "\n";
  // Makes sure the built section really exceeds 3 × 4096 bytes, so Text399 lies well past that
  // size.
  ASSERT_GT(section.size(), 3u * 4096u);
  dir.write("res/Language/lan_en.ini", section);
  const auto english = load(1);
  EXPECT_EQ(english.text("Text0"), "Translated text number 0");
  EXPECT_EQ(english.text("Text399"), "Translated text number 399");
}

// With neither the chosen nor the English file present every value is empty, and loading still
// completes.
TEST_F(LanguageFiles, NoFilesAtAllGiveEmptyTextsWithoutFailing) {
  const auto texts = load(0);
  EXPECT_EQ(texts.text("Setting"), "");
  EXPECT_EQ(texts.windowName(), "");
  EXPECT_TRUE(texts.controls().empty());
}

TEST_F(LanguageFiles, GarbageLinesAreSkipped) {
  dir.write("res/Language/lan_en.ini", kEnglish);
  // Skipped here: the UTF-8 byte order mark, a line without '=', an empty name, a line of control
  // bytes, and "junk" and "=3" under Controls. Spaces around name and value are trimmed, and
  // opt_more=7px is read as 7.
  dir.write("res/Language/lan_cn.ini",
            std::string("\xEF\xBB\xBF[OthersUI]\nthis line has no equals sign\n=no name\n\x01\x02\xff\xfe garbage\n"
                        "Setting=设置\n  Exit  =  退出  \n[Controls]\njunk\nopt_more=7px\n=3\n"));
  const auto chinese = load(0);
  EXPECT_EQ(chinese.text("Setting"), "设置");
  EXPECT_EQ(chinese.text("Exit"), "退出");
  EXPECT_EQ(chinese.text("OnlyEnglish"), "Only in English");
  EXPECT_EQ(chinese.controls(), (std::vector<ControlAdjustment>{{"opt_more", 7}}));
}

TEST_F(LanguageFiles, AnUnreadableChosenFileFallsBackToEnglishAndIsReported) {
  dir.write("res/Language/lan_en.ini", kEnglish);
  const auto chinese = dir / "res/Language/lan_cn.ini";
  // Two damages: a directory where the file should be, and a valid start followed by
  // ini::kMaxFileBytes of ';', which puts it past the size limit. Each gives the English text and
  // exactly one notice naming the Chinese file.
  for (const char* damage : {"folder", "oversized"}) {
    SCOPED_TRACE(damage);
    // The shared notice list is cleared first, so only this case's notices are counted.
    FileNotices::instance().clear();
    // remove_all clears either the folder or the file left by the previous case.
    std::filesystem::remove_all(chinese);
    if (std::string(damage) == "folder") {
      std::filesystem::create_directories(chinese);
    } else {
      dir.write("res/Language/lan_cn.ini", "[OthersUI]\nSetting=设置\n" + std::string(ini::kMaxFileBytes, ';'));
    }
    const auto texts = load(0);
    EXPECT_EQ(texts.text("Setting"), "Settings");
    const auto notices = FileNotices::instance().take();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].file, chinese);
  }
}

TEST_F(LanguageFiles, ListsTheLanguagesThatHaveFiles) {
  dir.write("res/Language/lan_en.ini", kEnglish);
  dir.write("res/Language/lan_jp.ini", "[WindowName]\nLanguageName=日本語\n");
  dir.write("res/Language/lan_sl.ini", "[OthersUI]\n");
  // Only languages with a file are listed, here in table order: en (1), jp (12), sl (22). The name
  // is the file's LanguageName, or the code when it has none, as lan_sl shows.
  const auto languages = availableLanguages(dir.path());
  ASSERT_EQ(languages.size(), 3u);
  EXPECT_EQ(languages[0].code, "lan_en");
  EXPECT_EQ(languages[0].name, "English");
  EXPECT_EQ(languages[1].index, 12);
  EXPECT_EQ(languages[1].name, "日本語");
  EXPECT_EQ(languages[2].name, "lan_sl");
}

TEST(FontList, ReadsEntriesAndSkipsBadOnes) {
  test::TempDir dir;
  const auto file = dir.write("ExFont.json",
                              R"({"Font": [{"FontName": "Face A", "FontPath": "a.ttf"}, {"FontName": "no path"},
                             {"FontName": 3, "FontPath": "b.ttf"}, "text", {"FontName": "Face C", "FontPath": "c.otf"},
                             {"FontName": "Up", "FontPath": "../../../home/u/.bashrc"},
                             {"FontName": "Round", "FontPath": "sub/../../Language/lan_en.ini"},
                             {"FontName": "Rooted", "FontPath": "/sub/d.ttf"}]})");
  // Kept: entries with a string FontName and FontPath whose path does not climb out with "..",
  // even through sub/../..; a rooted /sub/d.ttf passes. Dropped: a missing path, a numeric name,
  // and a non-object element.
  EXPECT_EQ(readFontList(file),
            (std::vector<FontEntry>{{"Face A", "a.ttf"}, {"Face C", "c.otf"}, {"Rooted", "/sub/d.ttf"}}));
  // A font path resolves under the program's res/Font folder.
  EXPECT_EQ(fontFilePath("/p", {"F", "a.ttf"}), std::filesystem::path("/p/res/Font/a.ttf"));
  // Empty text, a cut-off object, an array root, a Font object instead of an array, or a wrong key
  // each give an empty list, as does a missing file below.
  for (const char* bad : {"", "{", "[]", R"({"Font": {}})", R"({"Fonts": []})"}) {
    EXPECT_TRUE(readFontList(dir.write("bad.json", bad)).empty()) << bad;
  }
  EXPECT_TRUE(readFontList(dir / "missing.json").empty());
}

}  // namespace
}  // namespace qel
