/*
 * Reads the encrypted Bluetooth list from the program folder, decrypts it, and joins its
 * "bleString" array into one comma-separated string. A read or decryption failure is logged and
 * yields an empty string. Problems inside the JSON are collected into one text and logged once,
 * while the names that could be read are still returned.
 */
#include "knowledge/ble_names.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "knowledge/ble_cipher.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"

namespace qel {
namespace {

constexpr std::size_t kMaxBleFileBytes = 1024u * 1024u;

// Appends to problem, separated by "; ", so several faults show in one log line.
void note(std::string* problem, std::string_view text) {
  if (!problem) return;
  if (!problem->empty()) problem->append("; ");
  problem->append(text);
}

}  // namespace

std::optional<std::string> joinBleNames(std::string_view jsonText, std::string* problem) {
  const auto document = nlohmann::json::parse(jsonText, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    note(problem, "not a JSON object");
    return std::nullopt;
  }
  std::string names;
  const auto found = document.find("bleString");
  // A missing key is not a problem and gives an empty string.
  if (found == document.end()) return names;
  if (!found->is_array()) {
    note(problem, "\"bleString\" is not an array");
    return names;
  }
  bool first = true;
  for (std::size_t i = 0; i < found->size(); ++i) {
    const auto& element = (*found)[i];
    if (!element.is_string()) {
      note(problem, "bleString[" + std::to_string(i) + "] is not a string");
      continue;
    }
    // For example, ["A", 3, "B"] gives "A,B" plus a note for element 1.
    if (!first) names.push_back(',');
    names += element.get_ref<const std::string&>();
    first = false;
  }
  return names;
}

std::string LoadBleNames(const std::filesystem::path& programFolder, const CatalogueOptions& options) {
  const auto file = programFolder / kBleList;
  std::error_code ignored;
  std::filesystem::remove(file.string() + ".temp", ignored);

  const auto data = readFile(file, kMaxBleFileBytes);
  if (!data) {
    debugLog("LoadBleNames: cannot read " + file.string());
    return {};
  }
  std::string problem;
  const auto plain = decryptBleBytes(*data, options.blePassPhrase, &problem);
  if (!plain) {
    debugLog(problem + " (" + file.string() + ")");
    return {};
  }
  auto names = joinBleNames(*plain, &problem);
  if (!problem.empty()) debugLog("LoadBleNames: " + file.string() + ": " + problem);
  // nullopt only when the text is not a JSON object, which also ends in an empty string.
  return names.value_or(std::string());
}

}  // namespace qel
