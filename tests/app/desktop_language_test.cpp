// The first start's language: the desktop's when its file ships, English otherwise;
// a language picked by the user is kept whatever the desktop says.

#include "app/desktop_language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/language_table.h"
#include "app/settings.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

using Environment = std::map<std::string, std::string>;

EnvironmentLookup lookup(const Environment& environment) {
  return [&environment](const char* name) -> const char* {
    const auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
  };
}

// The language files the program ships.
class DesktopLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* code : {"lan_cn", "lan_en", "lan_fr", "lan_de", "lan_jp"}) {
      dir_.write(std::string("res/Language/") + code + ".ini", "[Language]\n");
    }
  }
  test::TempDir dir_;
};

TEST_F(DesktopLanguage, FollowsTheDesktopWhereAFileShips) {
  struct Row {
    Environment environment;
    std::string_view code;
  };
  const Row rows[] = {
      {{{"LANG", "de_DE.UTF-8"}}, "lan_de"},
      {{{"LANG", "ja_JP.UTF-8"}}, "lan_jp"},
      {{{"LANG", "fr_CA"}}, "lan_fr"},
      {{{"LANG", "de"}}, "lan_de"},
      {{{"LANG", "zh_CN.UTF-8"}}, "lan_cn"},
      {{{"LANG", "zh_TW.UTF-8"}}, "lan_cn"},  // no Taiwanese file: the Chinese one
      {{{"LANG", "es_ES.UTF-8"}}, "lan_en"},  // no Spanish file
      {{{"LANG", "C.UTF-8"}}, "lan_en"},
      {{}, "lan_en"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "fr_FR.UTF-8"}}, "lan_fr"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, "lan_jp"},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "es:de:en"}}, "lan_de"},  // the first preference that ships
      {{{"LANG", "C"}, {"LANGUAGE", "de"}}, "lan_en"},                  // "C" ignores the preferences
      {{{"LANG", "de_DE@euro"}}, "lan_de"},
  };
  for (const Row& row : rows) {
    std::string trace;
    for (const auto& [name, value] : row.environment) trace += name + "=" + value + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(languageCode(desktopLanguage(lookup(row.environment), dir_.path())), row.code);
  }
}

TEST_F(DesktopLanguage, OnlyAStartThatFollowsTheDesktopChangesTheStoredLanguage) {
  const Environment german{{"LANG", "de_DE.UTF-8"}};
  const int chinese = languageIndexOfCode("lan_cn");
  struct Row {
    const char* set;  // the [Set] section of the file
    std::string_view expected;
  };
  const Row rows[] = {
      {"Language=0\nLanguageFromDesktop=1\n", "lan_de"},  // shipped: not picked yet
      {"Language=0\nLanguageFromDesktop=0\n", "lan_cn"},  // picked by the user
      {"Language=0\n", "lan_cn"},                         // a file from before: its language stays
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.set);
    const AppSettings settings(dir_.write("res/Set.ini", std::string("[Set]\n") + row.set));
    ASSERT_EQ(settings.language(), chinese);
    EXPECT_EQ(languageCode(followDesktopLanguage(settings, lookup(german), dir_.path())), row.expected);
    EXPECT_EQ(languageCode(settings.language()), row.expected);
  }
}

}  // namespace
}  // namespace qel
