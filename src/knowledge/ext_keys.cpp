/*
 * Loads the extension keys of a device folder from its JSON file. The file is checked for
 * existence, read with a size cap, parsed without exceptions, and searched for the "ExtKeys"
 * array. Each entry is then checked in turn, and any fault along the way logs one line and returns
 * an empty map instead of a partial one.
 */
#include "knowledge/ext_keys.h"

#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/debug_log.h"
#include "platform/file_io.h"

namespace qel {
namespace {

using nlohmann::json;

// nlohmann::json stores non-negative integers as unsigned and negative ones as signed, so each
// branch checks its own range: -1 and 0x100000000 both give nullopt, and so does a non-integer
// such as 3.5.
std::optional<KeyCode> codeMember(const json& entry, const char* member) {
  const auto found = entry.find(member);
  if (found == entry.end() || !found->is_number_integer()) return std::nullopt;
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    if (value > std::numeric_limits<KeyCode>::max()) return std::nullopt;
    return static_cast<KeyCode>(value);
  }
  const auto value = found->get<std::int64_t>();
  if (value < 0 || value > std::numeric_limits<KeyCode>::max()) return std::nullopt;
  return static_cast<KeyCode>(value);
}

}  // namespace

ExtKeyMap readExtKeys(std::string_view deviceFolder) {
  const std::filesystem::path path(std::string(deviceFolder) + std::string(kExtKeysFile));
  const std::string where = " in " + path.string();
  std::error_code error;
  // The error_code overload keeps a filesystem error from throwing; it is treated like a missing
  // file.
  if (!std::filesystem::exists(path, error)) {
    debugLog("extension keys: none" + where);
    return {};
  }
  const auto text = readFile(path, kMaxExtKeysFileBytes);
  if (!text) {
    debugLog("extension keys: cannot read (or larger than " + std::to_string(kMaxExtKeysFileBytes) + " bytes)" + where);
    return {};
  }
  // With no callback and exceptions turned off, bad JSON gives a discarded value instead of
  // throwing.
  const json document = json::parse(*text, nullptr, false);
  if (document.is_discarded()) {
    debugLog("extension keys: not valid JSON" + where);
    return {};
  }
  const auto list = document.is_object() ? document.find("ExtKeys") : document.end();
  if (!document.is_object() || list == document.end() || !list->is_array()) {
    debugLog("extension keys: no \"ExtKeys\" array" + where);
    return {};
  }

  ExtKeyMap keys;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const json& entry = (*list)[i];
    const auto name = entry.is_object() ? entry.find("name") : entry.end();
    const auto number = entry.is_object() ? codeMember(entry, "number") : std::nullopt;
    const auto map = entry.is_object() ? codeMember(entry, "map") : std::nullopt;
    if (!entry.is_object() || name == entry.end() || !name->is_string() || !number || !map) {
      debugLog("extension keys: entry " + std::to_string(i) + " needs a text \"name\" and whole numbers " +
               "\"number\" and \"map\"" + where);
      // One bad entry rejects the whole list, so entries that were already checked are dropped
      // too.
      return {};
    }
    // insert_or_assign lets a later entry with the same name replace the earlier one.
    keys.insert_or_assign(name->get<std::string>(), ExtKey{.number = *number, .map = *map});
  }
  return keys;
}

}  // namespace qel
