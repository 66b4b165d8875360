#pragma once
// The language a first start shows: the desktop's, when a file for it ships, else
// English. Until the user picks a language in the settings window the program keeps
// following the desktop ("LanguageFromDesktop" in the settings file); a pick ends that.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class AppSettings;

// The environment as the C library sees it (null for an unset variable).
using EnvironmentLookup = std::function<const char*(const char*)>;

// The locale names the desktop asks messages in, best first: the entries of LANGUAGE,
// then LC_ALL, LC_MESSAGES or LANG (the first one set). Empty for the "C" locale.
std::vector<std::string> desktopLocaleNames(const EnvironmentLookup& environment);

// The language index for a locale name such as "de_DE.UTF-8" or "zh_TW", when its file
// ships in programFolder; a regional file missing gives way to the language's main one
// (Brazilian to Portuguese, Taiwanese to Chinese). -1 when none ships.
int languageIndexForLocale(std::string_view locale, const std::filesystem::path& programFolder);

// The desktop's language, or English.
int desktopLanguage(const EnvironmentLookup& environment, const std::filesystem::path& programFolder);

// At start: while the settings follow the desktop, writes the desktop's language into
// them. Returns the language index now stored.
int followDesktopLanguage(const AppSettings& settings, const EnvironmentLookup& environment,
                          const std::filesystem::path& programFolder);

}  // namespace qel
