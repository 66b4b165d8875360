#pragma once
// The user interface languages by index: the index is what "Language" in the settings
// file stores, the code names the language's item in the settings window and its file
// "res/Language/<code>.ini". Any index outside the table means English.

#include <array>
#include <filesystem>
#include <string_view>

namespace qel {

inline constexpr int kEnglishLanguage = 1;

inline constexpr std::array<std::string_view, 23> kLanguageCodes = {
    "lan_cn", "lan_en", "lan_fr",   "lan_bili", "lan_de",   "lan_sp", "lan_it", "lan_ru",
    "lan_tu", "lan_po", "lan_th",   "lan_kr",   "lan_jp",   "lan_ar", "lan_pl", "lan_cz",
    "lan_se", "lan_nl", "lan_pobr", "lan_cntw", "lan_nlbe", "lan_da", "lan_sl"};

// The code of the index; "lan_en" for an index outside the table.
std::string_view languageCode(int index);
// The index of a code of the table, or -1 for an unknown code.
int languageIndexOfCode(std::string_view code);
// The index itself when it is in the table, else English.
int normalisedLanguageIndex(int index);

std::filesystem::path languageFolder(const std::filesystem::path& programFolder);
std::filesystem::path languageFilePath(const std::filesystem::path& programFolder, int index);
// "res/Language/ExFont.json": the extra fonts the languages use.
std::filesystem::path fontListPath(const std::filesystem::path& programFolder);
// "res/Font": where the font files of that list lie.
std::filesystem::path fontFolder(const std::filesystem::path& programFolder);

}  // namespace qel
