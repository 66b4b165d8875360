/*
 * Reads language INI files into LanguageFile values and lays a chosen file over English.
 * readLanguageFile checks the path and reads the file once within a size limit. It parses it and
 * takes the names, the text sections and the Controls lines from that one parse. LanguageTexts
 * keeps both parsed files, and each lookup tries the chosen file first and English second.
 * availableLanguages walks the language table for files that exist.
 */
#include "app/language_file.h"

#include <system_error>

#include "app/language_table.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/file_notices.h"
#include "platform/ini_document_reads.h"
#include "platform/ini_profile.h"
#include "platform/text.h"

namespace qel {
namespace {

// Single values keep the classic 4096-unit buffer. Sections are read whole: a text
// section grows with every window, and a cut at 4096 units would silently drop the
// texts past it.
constexpr std::uint32_t kValueUnits = 4096;
// 262144 units, enough for a whole text section.
constexpr std::uint32_t kSectionUnits = 1u << 18;

// Splits at the first "=", so "a=b=c" gives the name "a" and the value "b=c". Both sides are
// trimmed, and a blank name drops the line.
std::optional<std::pair<std::string, std::string>> splitEntry(const std::string& entry) {
  const auto equals = entry.find('=');
  if (equals == std::string::npos) return std::nullopt;
  std::string name(trimBlanks(std::string_view(entry).substr(0, equals)));
  if (name.empty()) return std::nullopt;
  return std::pair{std::move(name), std::string(trimBlanks(std::string_view(entry).substr(equals + 1)))};
}

}  // namespace

std::optional<LanguageFile> readLanguageFile(const std::filesystem::path& file) {
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  // Only a missing file gets a plain debug line; any other non-regular type, including a failed
  // status, is reported as unreadable below.
  if (status.type() == std::filesystem::file_type::not_found) {
    debugLog("language: no language file " + file.string());
    return std::nullopt;
  }
  // A damaged file is set aside and the English texts (or the ids) are shown instead.
  if (status.type() != std::filesystem::file_type::regular) {
    reportUnreadableFile(file, "not a regular file");
    return std::nullopt;
  }
  // Read and parsed once: the values below come from that one parse, not from a read per section.
  const auto bytes =
      std::filesystem::file_size(file, error) > ini::kMaxFileBytes ? std::nullopt : readFile(file, ini::kMaxFileBytes);
  // An oversized file is refused before it is read. A failed file_size returns the largest
  // uintmax_t, so it also counts as oversized.
  if (!bytes) {
    reportUnreadableFile(file, "cannot be read, or larger than " + std::to_string(ini::kMaxFileBytes) + " bytes");
    return std::nullopt;
  }
  const ini::ProfileDocument document = ini::ProfileDocument::parse(*bytes);
  LanguageFile language;
  language.windowName = ini::readString(document, "WindowName", "WindowName", {}, kValueUnits);
  language.languageName = ini::readString(document, "WindowName", "LanguageName", {}, kValueUnits);
  language.fontName = ini::readString(document, "FontName", "FontName", {}, kValueUnits);
  // Sections go in kTextSections order and ids are lower-cased, so "Ok" in OthersUI hides "ok" in
  // MacroUI.
  for (const auto section : kTextSections) {
    for (const auto& entry : ini::readSection(document, section, kSectionUnits)) {
      auto split = splitEntry(entry);
      if (!split) continue;
      // The first of two equal ids wins, as in a single INI section.
      language.texts.emplace(toLowerAscii(split->first), std::move(split->second));
    }
  }
  for (const auto& entry : ini::readSection(document, "Controls", kSectionUnits)) {
    auto split = splitEntry(entry);
    if (!split) continue;
    // Unlike the texts, Controls keeps every line in file order, duplicates included.
    language.controls.push_back({std::move(split->first), parseLeadingInt(split->second)});
  }
  return language;
}

LanguageTexts LanguageTexts::load(const std::filesystem::path& programFolder, int index) {
  const int normalised = normalisedLanguageIndex(index);
  // English is always read, since it backs every lookup.
  auto english = readLanguageFile(languageFilePath(programFolder, kEnglishLanguage));
  // For English the parsed file is copied rather than read again, so hasOwnFile is true whenever
  // the English file was readable.
  auto chosen =
      normalised == kEnglishLanguage ? english : readLanguageFile(languageFilePath(programFolder, normalised));
  return fromFiles(std::move(chosen), std::move(english), normalised);
}

LanguageTexts LanguageTexts::fromFiles(std::optional<LanguageFile> chosen, std::optional<LanguageFile> english,
                                       int index) {
  LanguageTexts texts;
  // Normalised here too, so fromFiles follows the same index rule as load.
  texts.index_ = normalisedLanguageIndex(index);
  texts.chosen_ = std::move(chosen);
  texts.english_ = std::move(english);
  return texts;
}

std::string_view LanguageTexts::code() const { return languageCode(index_); }

const std::string* LanguageTexts::find(std::string_view id) const {
  const std::string key = toLowerAscii(id);
  // Chosen then English; the lower-cased key matches the ids lower-cased at read time.
  for (const auto* file : {chosen_ ? &*chosen_ : nullptr, english_ ? &*english_ : nullptr}) {
    if (!file) continue;
    if (const auto it = file->texts.find(key); it != file->texts.end()) return &it->second;
  }
  return nullptr;
}

std::string LanguageTexts::text(std::string_view id) const {
  const std::string* found = find(id);
  // A missing id and an id whose text is empty both give an empty string; hasText tells them
  // apart.
  return found ? *found : std::string();
}

bool LanguageTexts::hasText(std::string_view id) const { return find(id) != nullptr; }

std::string LanguageTexts::windowName() const {
  // An empty title in the chosen file falls back to English's, and fontName does the same.
  if (chosen_ && !chosen_->windowName.empty()) return chosen_->windowName;
  return english_ ? english_->windowName : std::string();
}

std::string LanguageTexts::fontName() const {
  if (chosen_ && !chosen_->fontName.empty()) return chosen_->fontName;
  return english_ ? english_->fontName : std::string();
}

const std::vector<ControlAdjustment>& LanguageTexts::controls() const {
  // A static empty list keeps the returned reference valid when neither file was read.
  static const std::vector<ControlAdjustment> none;
  // Any chosen file wins, even one without Controls lines, so English's adjustments apply only
  // when the chosen file is missing.
  if (chosen_) return chosen_->controls;
  return english_ ? english_->controls : none;
}

std::vector<AvailableLanguage> availableLanguages(const std::filesystem::path& programFolder) {
  std::vector<AvailableLanguage> languages;
  for (int index = 0; index < static_cast<int>(kLanguageCodes.size()); ++index) {
    const auto path = languageFilePath(programFolder, index);
    std::error_code error;
    // Filesystem errors read as absent, and the language is left out.
    if (!std::filesystem::is_regular_file(path, error)) continue;
    // Reads the file again just for its own name.
    std::string name = ini::readString(path, "WindowName", "LanguageName", {}, kValueUnits);
    const std::string code(kLanguageCodes[index]);
    languages.push_back({index, code, name.empty() ? code : std::move(name)});
  }
  return languages;
}

}  // namespace qel
