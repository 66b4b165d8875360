#pragma once
// Language files ("res/Language/lan_*.ini"): the window title, the font face, the UI
// texts by id and the "Controls" adjustments. LanguageTexts lays the chosen language
// over English, so a missing file, or an id the file lacks, shows the English text
// rather than an empty control.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// The sections whose "id=text" lines are the UI texts, in lookup order: when two of
// them name the same id, the first one wins.
inline constexpr std::string_view kTextSections[] = {"OthersUI",   "MacroUI", "MacroPopUI", "KeyboardPopUI",
                                                     "KeyboardUI", "Macro",   "MousePage"};

// A "Controls" line: a control name and the number that adjusts it (font index of an
// option or button; for a label 0 lets it size itself to its text).
struct ControlAdjustment {
  std::string name;
  int value = 0;
  bool operator==(const ControlAdjustment&) const = default;
};

struct LanguageFile {
  std::string windowName;    // [WindowName] WindowName
  std::string languageName;  // [WindowName] LanguageName: the language's own name, for the language list
  std::string fontName;      // [FontName] FontName
  std::map<std::string, std::string> texts;  // id (ASCII letters lower-cased) -> text
  std::vector<ControlAdjustment> controls;
};

// Reads a language file; nullopt (and a debug line) when it cannot be read. Lines that
// are not "name=value" are skipped; a "Controls" value is read as a decimal number
// (no digits reads as 0).
std::optional<LanguageFile> readLanguageFile(const std::filesystem::path& file);

class LanguageTexts {
 public:
  LanguageTexts() = default;
  // The language of the index (English for one outside the table) over English.
  static LanguageTexts load(const std::filesystem::path& programFolder, int index);
  // For tests and tools: any two files.
  static LanguageTexts fromFiles(std::optional<LanguageFile> chosen, std::optional<LanguageFile> english, int index);

  int index() const { return index_; }
  std::string_view code() const;
  // Whether the chosen language's own file was read.
  bool hasOwnFile() const { return chosen_.has_value(); }

  // The text of an id: the chosen language's, else the English one, else empty.
  std::string text(std::string_view id) const;
  bool hasText(std::string_view id) const;
  std::string windowName() const;
  std::string fontName() const;
  // The chosen language's adjustments; English's when its own file is missing.
  const std::vector<ControlAdjustment>& controls() const;

 private:
  const std::string* find(std::string_view id) const;

  int index_ = 1;
  std::optional<LanguageFile> chosen_;
  std::optional<LanguageFile> english_;
};

// The languages that have a readable file, in table order: index, code and own name
// (the code when the file names none).
struct AvailableLanguage {
  int index = 0;
  std::string code;
  std::string name;
};
std::vector<AvailableLanguage> availableLanguages(const std::filesystem::path& programFolder);

}  // namespace qel
