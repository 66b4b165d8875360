#include "update/version_check.h"

#include <nlohmann/json.hpp>

#include "platform/debug_log.h"
#include "platform/file_io.h"

namespace qel::update {

std::filesystem::path versionInfoPath(const std::filesystem::path& workingFolder) {
  return workingFolder / "AutoUpdate" / "res" / "version" / "VersionInfo.json";
}

std::optional<VersionInfo> readVersionInfo(const std::filesystem::path& file) {
  const auto text = readFile(file, 1u << 20);
  if (!text) return std::nullopt;
  try {
    const auto document = nlohmann::json::parse(*text);
    VersionInfo info;
    info.productName = document.at("product_name").get<std::string>();
    info.version = document.at("version").get<std::string>();
    info.updateUrl = document.at("update_url").get<std::string>();
    return info;
  } catch (const nlohmann::json::exception& e) {
    debugLog(std::string("version check: ") + file.string() + ": " + e.what());
    return std::nullopt;
  }
}

std::string requestAddress(const VersionInfo& info) { return info.updateUrl + info.productName + "/" + info.version; }

namespace {

// A number of the reply as the library converts it (a fraction is cut); nullopt for
// one beyond long long, whose conversion would be undefined.
std::optional<long long> wholeNumber(const nlohmann::json& value) {
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return std::nullopt;
  }
  return value.get<long long>();
}

}  // namespace

bool replyAnnouncesNewVersion(std::string_view body) {
  try {
    const auto reply = nlohmann::json::parse(body);
    if (wholeNumber(reply.at("code")) != 200) return false;
    const auto total = wholeNumber(reply.at("data").at("total"));
    return total && *total > 0;
  } catch (const nlohmann::json::exception& e) {
    debugLog(std::string("version check: ") + e.what());
    return false;
  }
}

bool CheckNewVersion(const std::filesystem::path& workingFolder, const HttpOptions& options) {
  const auto info = readVersionInfo(versionInfoPath(workingFolder));
  if (!info) return false;
  const auto reply = httpGet(requestAddress(*info), options);
  if (!reply.transferred || reply.status != 200) return false;
  return replyAnnouncesNewVersion(reply.body);
}

}  // namespace qel::update
