#pragma once
// The extra fonts the languages use, listed in "res/Language/ExFont.json":
//   {"Font": [{"FontName": "<face>", "FontPath": "<file name below res/Font/>"}]}
// The UI registers each listed file with the toolkit for the life of the process and
// removes it at exit; the files are read where they lie, so no temporary copies are made.

#include <filesystem>
#include <string>
#include <vector>

namespace qel {

struct FontEntry {
  std::string faceName;
  std::string fileName;
  bool operator==(const FontEntry&) const = default;
};

// The entries in file order. A missing or malformed list reads as empty, and an entry
// without both texts is skipped; each with a debug line.
std::vector<FontEntry> readFontList(const std::filesystem::path& file);

// The font file of an entry: the font folder followed by its file name.
std::filesystem::path fontFilePath(const std::filesystem::path& programFolder, const FontEntry& entry);

}  // namespace qel
