/*
 * Reads the version window's two JSON files below the program folder, checks the nested text
 * members and builds the comparison label. readVersionFile settles presence and parsing.
 * textMember checks one "object"/"member" text and says why it failed. readLocalVersion and
 * readServerMaxVersion combine the two. isServerVersionText applies readServerMaxVersion's member
 * test to downloaded text before it may replace the file.
 */
#include "update/version_files.h"

#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/file_notices.h"
#include "platform/json_read.h"

namespace qel::update {
namespace {

namespace fs = std::filesystem;

// 1u << 20 bytes is 1 MiB.
constexpr std::size_t kMaxVersionFileBytes = 1u << 20;

// The text member at object/member, or nullopt with why set.
std::optional<std::string> textMember(const nlohmann::json& document, const char* object, const char* member,
                                      std::string& why) {
  // why is written only on failure; the caller reads it only then.
  if (!document.is_object() || !document.contains(object) || !document.at(object).is_object()) {
    why = std::string("no \"") + object + "\" object";
    return std::nullopt;
  }
  const auto& inner = document.at(object);
  if (!inner.contains(member) || !inner.at(member).is_string()) {
    why = std::string("\"") + object + "\"/\"" + member + "\" is not a text";
    return std::nullopt;
  }
  return inner.at(member).get<std::string>();
}

// A missing file is normal (nothing downloaded yet); a damaged one is kept aside and
// reported, and the caller goes on without it.
std::optional<nlohmann::json> readVersionFile(const fs::path& file) {
  std::error_code ec;
  // A missing file is normal and stays unreported. A failed status check also counts as missing.
  if (!fs::exists(fs::symlink_status(file, ec))) return std::nullopt;
  std::string error;
  auto document = readJsonFile(file, &error, kMaxVersionFileBytes);
  // On failure document is empty, so nullopt is returned after the report.
  if (!document) reportUnreadableFile(file, error);
  return document;
}

}  // namespace

std::optional<LocalVersion> readLocalVersion(const fs::path& programFolder) {
  const auto file = programFolder / "Version" / "LocalVersion.json";
  const auto document = readVersionFile(file);
  if (!document) return std::nullopt;
  std::string why;
  auto current = textMember(*document, "LocalVersion", "CurVersion", why);
  // SeverCenterURL is looked up only when CurVersion succeeded, so why keeps the first failure.
  // Either failure ends in the single report below.
  auto address = current ? textMember(*document, "LocalVersion", "SeverCenterURL", why) : std::nullopt;
  if (!address) {
    reportUnreadableFile(file, why);
    return std::nullopt;
  }
  return LocalVersion{std::move(*current), std::move(*address)};
}

std::optional<std::string> readServerMaxVersion(const fs::path& programFolder) {
  const auto file = programFolder / "SeverVersion.json";
  const auto document = readVersionFile(file);
  if (!document) return std::nullopt;
  std::string why;
  auto newest = textMember(*document, "SeverVersion", "MaxVersion", why);
  // Only a file that is present but has the wrong shape is reported.
  if (!newest) reportUnreadableFile(file, why);
  return newest;
}

bool isServerVersionText(std::string_view text, std::string* why) {
  std::string error;
  const auto document = parseJson(text, &error);
  // The parse error or the member error lands in error and is copied out only when why is given.
  if (document && textMember(*document, "SeverVersion", "MaxVersion", error)) return true;
  if (why) *why = error;
  return false;
}

std::string versionComparisonText(std::string_view pattern, const std::string& current, const std::string& newest) {
  // One pass over the pattern: a version that itself holds "%2" stays as the server wrote it.
  std::string text;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    // A '%' followed by anything else, or at the end, is copied as it is. For example, pattern "%1
    // -> %2" with current "1.0" and newest "%2" gives "1.0 -> %2".
    if (pattern[at] == '%' && at + 1 < pattern.size() && (pattern[at + 1] == '1' || pattern[at + 1] == '2')) {
      text += pattern[++at] == '1' ? current : newest;
    } else {
      text += pattern[at];
    }
  }
  return text;
}

}  // namespace qel::update
