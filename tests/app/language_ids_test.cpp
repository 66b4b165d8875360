// The shipped language files against the shipped skins: every text id a layout asks
// for ("textId" and "toolTipId" properties of the .ui files) is in each of the five
// complete languages, and those languages carry every id English has.

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "app/language_file.h"
#include "app/language_table.h"
#include "platform/file_io.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Indexes into the language table, the same kind languageFilePath and languageCode take; English
// is index 1.
constexpr int kCompleteLanguages[] = {0, 1, 2, 4, 12};  // cn, en, fr, de, jp

// Decodes the five predefined XML entities in a .ui string value. "&amp;" goes last and each
// search resumes one past the replacement, so "&amp;lt;" ends as "&lt;" rather than being decoded
// twice into "<".
std::string unescapeXml(std::string text) {
  for (const auto& [entity, plain] :
       {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::char_traits<char>::length(entity), plain);
    }
  }
  return text;
}

// text id -> the layouts that use it
std::map<std::string, std::set<std::string>> layoutTextIds() {
  // Captures the text inside <string> of a textId or toolTipId property; [^<]* takes it in its
  // escaped form, which unescapeXml then decodes. Being static, the pattern is compiled once.
  static const std::regex property(R"re(<property\s+name="(?:textId|toolTipId)"[^>]*>\s*<string>([^<]*)</string>)re");
  std::map<std::string, std::set<std::string>> ids;
  for (const char* skin : {"res/res_default", "res/res_black"}) {
    const fs::path folder = test::sourceDir() / skin;
    // A skin folder absent from the source tree is skipped, as is an unreadable .ui file below;
    // the emptiness assertion in the first test catches the case where nothing at all is found.
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.path().extension() != ".ui") continue;
      const auto markup = readFile(entry.path());
      if (!markup) continue;
      for (std::sregex_iterator it(markup->begin(), markup->end(), property), end; it != end; ++it) {
        // Keys are the decoded ids; values are paths relative to the source dir, kept sorted, so
        // *begin() in a failure message is the alphabetically first layout using the id.
        ids[unescapeXml((*it)[1].str())].insert(fs::relative(entry.path(), test::sourceDir()).string());
      }
    }
  }
  return ids;
}

// EXPECT_TRUE rather than ASSERT: a missing file is reported and the test goes on with an empty
// LanguageFile, whose lookups then fail once per id.
LanguageFile shipped(int index) {
  const auto file = readLanguageFile(languageFilePath(test::sourceDir(), index));
  EXPECT_TRUE(file) << languageCode(index);
  return file.value_or(LanguageFile{});
}

TEST(ShippedLanguages, EveryLayoutTextIdIsInEachCompleteLanguage) {
  const auto ids = layoutTextIds();
  ASSERT_FALSE(ids.empty()) << "no layout names a text id";
  for (const int index : kCompleteLanguages) {
    const auto language = shipped(index);
    for (const auto& [id, layouts] : ids) {
      // The texts are built from this language's shipped file with std::nullopt as the second
      // file, and every id any layout names must be found.
      EXPECT_TRUE(LanguageTexts::fromFiles(language, std::nullopt, index).hasText(id))
          << languageCode(index) << " lacks \"" << id << "\" used by " << *layouts.begin();
    }
  }
}

TEST(ShippedLanguages, CompleteLanguagesCarryEveryEnglishIdAndTheirOwnName) {
  const auto english = shipped(kEnglishLanguage);
  // Device ids must be in English's texts under their lower-case form, the form the texts map is
  // keyed by.
  for (const char* device : {"DevK87", "DevK87Receiver", "DevM7"}) {
    EXPECT_TRUE(english.texts.count(toLowerAscii(device))) << device;
  }
  for (const int index : kCompleteLanguages) {
    const auto language = shipped(index);
    EXPECT_FALSE(language.windowName.empty()) << languageCode(index);
    EXPECT_FALSE(language.fontName.empty()) << languageCode(index);
    EXPECT_FALSE(language.languageName.empty()) << languageCode(index);
    // Each English id must exist in every complete language with a non-empty text; ids a language
    // has beyond English are not checked.
    for (const auto& [id, text] : english.texts) {
      const auto it = language.texts.find(id);
      EXPECT_TRUE(it != language.texts.end() && !it->second.empty()) << languageCode(index) << " lacks " << id;
    }
  }
}

}  // namespace
}  // namespace qel
