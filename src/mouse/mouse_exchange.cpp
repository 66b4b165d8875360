#include "mouse/mouse_exchange.h"

#include <optional>

#include "mouse/mouse_config_file.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace qel::mouse {
namespace {

constexpr std::size_t kMaxExchangeBytes = 16u * 1024u * 1024u;

ExchangeResult refused(std::string error) {
  debugLog("mouse import refused: " + error);
  return {false, std::string(kImportErrorMessage), std::move(error)};
}

std::optional<std::u16string> unitsOf(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::u16string name;
  for (const auto& unit : value) {
    if (!unit.is_number_integer()) return std::nullopt;
    const auto number = unit.get<std::int64_t>();
    if (number < 0 || number > 0xFFFF) return std::nullopt;
    name.push_back(static_cast<char16_t>(number));
  }
  return name;
}

}  // namespace

ExchangeResult exportMouseConfig(const std::filesystem::path& deviceFolder, std::string_view modelName,
                                 const std::filesystem::path& target) {
  Json document;
  if (const auto parsed = parseConfigFile(mouseConfigPath(deviceFolder), document); !parsed) {
    debugLog("mouse export: " + parsed.error);
    return {false, {}, parsed.error};
  }
  if (!document.is_object()) {
    const std::string error = mouseConfigPath(deviceFolder).string() + ": not a JSON object";
    debugLog("mouse export: " + error);
    return {false, {}, error};
  }
  Json units = Json::array();
  for (const char16_t unit : toUtf16(modelName)) units.push_back(static_cast<int>(unit));
  document["MouseName"] = std::move(units);
  std::string error;
  if (!writeFileAtomically(target, document.dump(4), &error)) {
    debugLog("mouse export to " + target.string() + " failed: " + error);
    return {false, {}, error};
  }
  return {true, {}, {}};
}

ExchangeResult importMouseConfig(const std::filesystem::path& deviceFolder, std::string_view modelName,
                                 const std::filesystem::path& source) {
  const auto bytes = readFile(source, kMaxExchangeBytes);
  if (!bytes) return refused("cannot read " + source.string());
  Json document;
  try {
    document = Json::parse(*bytes);
  } catch (const Json::exception& error) {
    return refused(source.string() + ": " + error.what());
  }
  if (!document.is_object() || !document.contains("MouseName")) {
    return refused(source.string() + ": no \"MouseName\"");
  }
  const auto name = unitsOf(document["MouseName"]);
  if (!name) return refused(source.string() + ": \"MouseName\" is not a list of UTF-16 code units");
  if (toLowerAscii(*name) != toLowerAscii(toUtf16(modelName))) {
    return refused(source.string() + ": made for \"" + toUtf8(*name) + "\", not \"" + std::string(modelName) + "\"");
  }
  // The configuration must read in full before it may replace the working file.
  MouseModel scratch;
  if (const auto read = readMouseConfig(document, scratch); !read) return refused(source.string() + ": " + read.error);
  std::string error;
  if (!writeFileAtomically(mouseConfigPath(deviceFolder), *bytes, &error)) {
    debugLog("mouse import: working file not replaced: " + error);
    return {false, {}, error};
  }
  return {true, {}, {}};
}

ExchangeResult resetMouseConfigFile(const std::filesystem::path& deviceFolder) {
  std::string error;
  if (!copyFileAtomically(mouseResetConfigPath(deviceFolder), mouseConfigPath(deviceFolder), &error)) {
    debugLog("mouse reset: factory file not copied: " + error);
    return {false, {}, error};
  }
  return {true, {}, {}};
}

}  // namespace qel::mouse
