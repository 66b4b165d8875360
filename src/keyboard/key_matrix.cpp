/*
 * Reads, checks and replaces the key matrix INI file and maps between position texts and key
 * codes. readMatrixDocument parses the file once and matrixOf turns its KBconfig section into a
 * value for every row and column; readKeyMatrix and checkKeyMatrixFile both use that pair, and
 * pictureKeyCodes supplies the codes a candidate must place.
 */
#include "keyboard/key_matrix.h"

#include <charconv>
#include <set>
#include <system_error>

#include "keyboard/config_files.h"
#include "keyboard/keyboard_records.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/json_read.h"
#include "platform/text.h"

namespace qel::keyboard {
namespace {

// Row 3, column 5 gives "3_5", the entry name in the INI and the map key.
std::string positionText(int row, int column) { return std::to_string(row) + "_" + std::to_string(column); }

std::u16string_view unquoted(std::u16string_view value) {
  // Only a matching pair of quotes is removed: '5' gives 5, while '5 is left as it is.
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::optional<int> smallNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only whole unsigned decimal text passes: "12" gives 12, while "", "1a" and "-1" give nullopt,
  // as does a value too large for int.
  if (error != std::errc{} || end != text.data() + text.size() || text.empty() || text[0] == '-') return std::nullopt;
  return value;
}

std::optional<ini::ProfileDocument> readMatrixDocument(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return std::nullopt;
  const auto bytes = readFile(file, ini::kMaxFileBytes);
  if (!bytes) return std::nullopt;
  return ini::ProfileDocument::parse(*bytes);
}

KeyMatrix matrixOf(const ini::ProfileDocument& document) {
  const auto* section = document.findSection(u"KBconfig");
  KeyMatrix matrix;
  for (int row = 0; row < kMatrixRows; ++row) {
    for (int column = 0; column < kMatrixColumns; ++column) {
      auto key = positionText(row, column);
      const auto* entry = section ? document.findEntry(*section, toUtf16(key)) : nullptr;
      // An absent section, absent entry or entry without a value stores 0; quotes come off before
      // parseLeadingInt reads the value.
      matrix[std::move(key)] = entry && entry->value ? parseLeadingInt(toUtf8(unquoted(*entry->value))) : 0;
    }
  }
  return matrix;
}

}  // namespace

std::vector<std::pair<std::string, int>> pictureKeyCodes(const std::filesystem::path& deviceFolder,
                                                         const ProfileSettings& profile) {
  std::vector<std::pair<std::string, int>> keys;
  std::string error;
  const auto layout = readJsonFile(deviceFolder / "Position" / "KBKey.json", &error);
  const auto controls = layout && layout->is_object() ? layout->find("Controlinfo") : nlohmann::json::const_iterator{};
  // The left tests short-circuit, so controls is compared with end only once layout is known to be
  // an object.
  if (!layout || !layout->is_object() || controls == layout->end() || !controls->is_array()) {
    debugLog("key matrix: no picture to check a matrix against in " + deviceFolder.string() + ": " + error);
    return keys;
  }
  for (const auto& control : *controls) {
    const auto name = control.is_object() ? control.find("ctrlname") : control.end();
    if (!control.is_object() || name == control.end() || !name->is_string()) continue;
    const auto record = profile.keys.find(name->get<std::string>());
    // Controls the profile has no record for, and scroll controls, are not required.
    if (record == profile.keys.end() || isScrollControl(record->first)) continue;
    keys.emplace_back(record->first, record->second.defaultCode);
  }
  return keys;
}

ConfigProblems checkKeyMatrixFile(const std::filesystem::path& file,
                                  const std::vector<std::pair<std::string, int>>& requiredKeys) {
  const auto document = readMatrixDocument(file);
  if (!document) return {"cannot be read"};
  if (!document->findSection(u"KBconfig")) return {"has no [KBconfig] section"};
  const auto matrix = matrixOf(*document);
  std::set<int> placed;
  // Only codes are compared, not positions; since empty positions hold 0, a required code of 0
  // counts as placed through any empty position.
  for (const auto& [position, code] : matrix) placed.insert(code);
  ConfigProblems problems;
  for (const auto& [name, code] : requiredKeys) {
    if (!placed.contains(code)) problems.push_back(name + " (code " + std::to_string(code) + ") has no position");
  }
  return problems;
}

KeyMatrix readKeyMatrix(const std::filesystem::path& deviceFolder) {
  // The file is parsed once rather than once per position; values read as the
  // profile functions read them (trimmed, quotes taken off, decimal, else 0).
  const auto file = configFile(deviceFolder, kMatrixFile);
  auto document = readMatrixDocument(file);
  if (!document) debugLog("key matrix: cannot read " + file.string() + "; every position holds 0");
  // An unreadable file still yields every position, each 0, from an empty document.
  return matrixOf(document ? *document : ini::ProfileDocument::parse(std::string()));
}

std::string positionOfCode(const KeyMatrix& matrix, int code) {
  // Map order is text order, so with code 7 at both "2_0" and "10_0" the answer is "10_0".
  for (const auto& [position, held] : matrix) {
    if (held == code) return position;
  }
  return std::string(kNoPosition);
}

std::optional<int> keyIndexOfPosition(std::string_view position) {
  const auto separator = position.find('_');
  if (separator == std::string_view::npos) return std::nullopt;
  const auto row = smallNumber(position.substr(0, separator));
  const auto column = smallNumber(position.substr(separator + 1));
  // Rows or columns past the matrix give nullopt; with eight columns "3_5" gives 3 × 8 + 5 = 29.
  if (!row || !column || *row >= kMatrixRows || *column >= kMatrixColumns) return std::nullopt;
  return *row * kMatrixColumns + *column;
}

bool importKeyMatrixFile(const std::filesystem::path& deviceFolder, const std::filesystem::path& chosenFile) {
  const auto matrixFile = configFile(deviceFolder, kMatrixFile);
  const auto backupFile = configFile(deviceFolder, kMatrixBackupFile);
  std::string error;
  std::error_code exists;
  // The backup is made only when a matrix file exists, and a failed backup ends the import before
  // the matrix file is touched.
  if (std::filesystem::exists(matrixFile, exists) && !copyFileAtomically(matrixFile, backupFile, &error)) {
    debugLog("matrix import: cannot back up " + matrixFile.string() + ": " + error);
    return false;
  }
  if (!copyFileAtomically(chosenFile, matrixFile, &error)) {
    debugLog("matrix import: cannot copy " + chosenFile.string() + " over " + matrixFile.string() + ": " + error);
    return false;
  }
  return true;
}

}  // namespace qel::keyboard
