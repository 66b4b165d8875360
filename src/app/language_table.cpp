/*
 * Maps user interface language indexes to their codes and back, and builds the paths of the
 * language files, the extra font list and the font folder under the program folder. A lookup by
 * index goes through normalisedLanguageIndex first, so a stored index outside the table falls back
 * to English.
 */
#include "app/language_table.h"

#include <algorithm>
#include <string>

namespace qel {

std::string_view languageCode(int index) { return kLanguageCodes[normalisedLanguageIndex(index)]; }

int languageIndexOfCode(std::string_view code) {
  const auto it = std::find(kLanguageCodes.begin(), kLanguageCodes.end(), code);
  return it == kLanguageCodes.end() ? -1 : static_cast<int>(it - kLanguageCodes.begin());
}

int normalisedLanguageIndex(int index) {
  // Both 23 and -1 give kEnglishLanguage, so languageCode(23) is "lan_en".
  return index >= 0 && index < static_cast<int>(kLanguageCodes.size()) ? index : kEnglishLanguage;
}

std::filesystem::path languageFolder(const std::filesystem::path& programFolder) {
  return programFolder / "res" / "Language";
}

std::filesystem::path languageFilePath(const std::filesystem::path& programFolder, int index) {
  return languageFolder(programFolder) / (std::string(languageCode(index)) + ".ini");
}

std::filesystem::path fontListPath(const std::filesystem::path& programFolder) {
  return languageFolder(programFolder) / "ExFont.json";
}

std::filesystem::path fontFolder(const std::filesystem::path& programFolder) { return programFolder / "res" / "Font"; }

}  // namespace qel
