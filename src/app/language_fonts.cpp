/*
 * Reads the JSON font list into face and file-name pairs, and turns an entry into a path below the
 * font folder. readFontList drops each entry that is incomplete, has an empty file name or would
 * lead out of the folder. fontFilePath then builds the path as text.
 */
#include "app/language_fonts.h"

#include <nlohmann/json.hpp>

#include "app/language_table.h"
#include "platform/contained_path.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/json_read.h"

namespace qel {
namespace {

constexpr std::size_t kMaxFontListBytes = 1u << 20;

}  // namespace

std::vector<FontEntry> readFontList(const std::filesystem::path& file) {
  std::vector<FontEntry> fonts;
  const auto bytes = readFile(file, kMaxFontListBytes);
  if (!bytes) {
    debugLog("fonts: cannot read the font list " + file.string());
    return fonts;
  }
  const auto parsed = parseJson(*bytes);
  // A failed read or parse, a non-object, or a missing or non-array "Font" gives an empty list,
  // never a partial one.
  if (!parsed || !parsed->is_object() || !parsed->contains("Font") || !(*parsed)["Font"].is_array()) {
    debugLog("fonts: " + file.string() + " is not a font list with a \"Font\" array");
    return fonts;
  }
  for (const auto& item : (*parsed)["Font"]) {
    const bool complete = item.is_object() && item.contains("FontName") && item["FontName"].is_string() &&
                          item.contains("FontPath") && item["FontPath"].is_string();
    // A present but empty FontPath is skipped like a missing one.
    if (!complete || item["FontPath"].get_ref<const std::string&>().empty()) {
      debugLog("fonts: skipping an entry of " + file.string() + ": " + item.dump());
      continue;
    }
    auto fileName = item["FontPath"].get<std::string>();
    // The name is joined below the font folder (see fontFilePath), so a leading "/" is harmless; ".." is not.
    const auto relative = fileName.find_first_not_of('/');
    if (relative == std::string::npos || !staysInsideFolder(std::string_view(fileName).substr(relative))) {
      debugLog("fonts: skipping \"" + fileName + "\" of " + file.string() + ": it leads out of the font folder");
      continue;
    }
    // The stored name keeps its leading slashes, which fontFilePath copes with.
    fonts.push_back({item["FontName"].get<std::string>(), std::move(fileName)});
  }
  return fonts;
}

// For "/a.ttf" the text join gives "<font folder>//a.ttf", whereas joining with operator/ would
// yield just "/a.ttf".
std::filesystem::path fontFilePath(const std::filesystem::path& programFolder, const FontEntry& entry) {
  // Joined as text, so that a name beginning with "/" still lies below the font folder.
  return std::filesystem::path(fontFolder(programFolder).string() + "/" + entry.fileName);
}

}  // namespace qel
