/*
 * Picks the UI language from the desktop's locale environment. desktopLocaleNames gathers
 * candidate locale names best first, and languageIndexForLocale maps each through kLocaleCodes to
 * a language index whose file exists in the program folder. desktopLanguage takes the first hit,
 * or English. followDesktopLanguage runs this at start only while the settings still follow the
 * desktop, and writes a changed index back.
 */
#include "app/desktop_language.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "app/language_table.h"
#include "app/settings.h"
#include "platform/debug_log.h"

namespace qel {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// An unset locale, "C", "POSIX" and names like "C.UTF-8" carry no language, so desktopLocaleNames
// returns nothing for them.
bool isPlainLocale(std::string_view name) {
  return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
}

// Language and territory of "ll_TT.codeset@modifier", lower case.
std::pair<std::string, std::string> splitLocale(std::string_view locale) {
  // Drops the codeset and modifier first, so "pt_BR.UTF-8@euro" becomes "pt_BR" and splits into
  // "pt" and "br"; a name without "_" or "-" gives an empty territory.
  locale = locale.substr(0, locale.find_first_of(".@"));
  const auto separator = locale.find_first_of("_-");
  if (separator == std::string_view::npos) return {lower(locale), {}};
  return {lower(locale.substr(0, separator)), lower(locale.substr(separator + 1))};
}

struct LocaleCode {
  std::string_view language;   // ISO 639-1
  std::string_view territory;  // empty: any
  std::string_view code;       // the language file's code
};

// Regional entries first: the first match wins.
constexpr LocaleCode kLocaleCodes[] = {
    {"zh", "tw", "lan_cntw"}, {"zh", "hk", "lan_cntw"}, {"zh", "hant", "lan_cntw"}, {"zh", "", "lan_cn"},
    {"pt", "br", "lan_pobr"}, {"pt", "", "lan_po"},     {"nl", "be", "lan_nlbe"},   {"nl", "", "lan_nl"},
    {"en", "", "lan_en"},     {"fr", "", "lan_fr"},     {"de", "", "lan_de"},       {"es", "", "lan_sp"},
    {"it", "", "lan_it"},     {"ru", "", "lan_ru"},     {"tr", "", "lan_tu"},       {"th", "", "lan_th"},
    {"ko", "", "lan_kr"},     {"ja", "", "lan_jp"},     {"ar", "", "lan_ar"},       {"pl", "", "lan_pl"},
    {"cs", "", "lan_cz"},     {"sv", "", "lan_se"},     {"da", "", "lan_da"},       {"sl", "", "lan_sl"},
};

// Any filesystem error reads as "not shipped", so that language is passed over.
bool ships(const std::filesystem::path& programFolder, int index) {
  std::error_code error;
  return std::filesystem::is_regular_file(languageFilePath(programFolder, index), error);
}

}  // namespace

std::vector<std::string> desktopLocaleNames(const EnvironmentLookup& environment) {
  std::string locale;
  // LC_ALL outranks LC_MESSAGES, which outranks LANG, so the first nonempty one is the locale.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = environment(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  // LANGUAGE is a list of preferences that the C library honours unless the locale is "C".
  if (isPlainLocale(locale)) return {};
  std::vector<std::string> names;
  if (const char* preferences = environment("LANGUAGE"); preferences && *preferences) {
    std::string_view rest(preferences);
    // Empty entries are skipped: "de::fr:" yields "de" then "fr".
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      const auto entry = rest.substr(0, colon);
      if (!entry.empty()) names.emplace_back(entry);
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
  }
  // The locale itself comes last, after every LANGUAGE preference.
  names.push_back(locale);
  return names;
}

int languageIndexForLocale(std::string_view locale, const std::filesystem::path& programFolder) {
  const auto [language, territory] = splitLocale(locale);
  for (const auto& entry : kLocaleCodes) {
    // A regional entry needs its territory to match, and one without a territory takes any. So
    // "zh_TW" tries lan_cntw, then falls to lan_cn when that file is missing.
    if (entry.language != language || (!entry.territory.empty() && entry.territory != territory)) continue;
    const int index = languageIndexOfCode(entry.code);
    if (index >= 0 && ships(programFolder, index)) return index;
  }
  return -1;
}

int desktopLanguage(const EnvironmentLookup& environment, const std::filesystem::path& programFolder) {
  for (const auto& name : desktopLocaleNames(environment)) {
    const int index = languageIndexForLocale(name, programFolder);
    if (index >= 0) return index;
  }
  // Also reached when no candidate names a language in the table or none of their files ship.
  return kEnglishLanguage;
}

int followDesktopLanguage(const AppSettings& settings, const EnvironmentLookup& environment,
                          const std::filesystem::path& programFolder) {
  const int stored = settings.language();
  // A zero flag stops following the desktop, so the stored index stands.
  if (settings.languageFromDesktop() == 0) return stored;
  const int wanted = desktopLanguage(environment, programFolder);
  // Only a differing index is written. When the write fails the stored index is returned, so the
  // result is always the index in the settings.
  if (wanted != stored && !settings.setLanguage(wanted)) {
    debugLog("settings: the desktop's language " + std::string(languageCode(wanted)) + " could not be stored");
    return stored;
  }
  return wanted;
}

}  // namespace qel
