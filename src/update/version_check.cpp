/*
 * Reads the updater's VersionInfo.json, builds the request address from its three texts, fetches
 * it with httpGet and sorts the JSON reply into Newer, Current or Failed. replyOutcome is the
 * single judge of a reply body, shared by checkForNewVersion and replyAnnouncesNewVersion.
 * CheckNewVersion reduces the result to true only for Newer. installedVersion reads the same
 * version file and falls back to the local version file.
 */
#include "update/version_check.h"

#include <nlohmann/json.hpp>

#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/file_notices.h"
#include "platform/json_read.h"
#include "update/version_files.h"

namespace qel::update {

std::filesystem::path versionInfoPath(const std::filesystem::path& workingFolder) {
  return workingFolder / "AutoUpdate" / "res" / "version" / "VersionInfo.json";
}

std::optional<VersionInfo> readVersionInfo(const std::filesystem::path& file) {
  std::error_code ec;
  // A missing file gives nullopt without a report. A failed status check also reads as missing.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return std::nullopt;
  std::string error;
  // 1u << 20 is 1,048,576, the same value version_files.cpp names kMaxVersionFileBytes.
  const auto document = readJsonFile(file, &error, 1u << 20);
  if (!document) {
    reportUnreadableFile(file, error);
    return std::nullopt;
  }
  VersionInfo info;
  // All three keys must be texts. The first one that is absent or of another type is reported and
  // ends the read, so a partly filled VersionInfo is never returned. The is_object test also
  // covers a document that is an array or a number.
  for (const auto& [key, field] : {std::pair{"product_name", &info.productName}, std::pair{"version", &info.version},
                                   std::pair{"update_url", &info.updateUrl}}) {
    if (!document->is_object() || !document->contains(key) || !document->at(key).is_string()) {
      reportUnreadableFile(file, std::string("\"") + key + "\" is missing or not a text");
      return std::nullopt;
    }
    *field = document->at(key).get<std::string>();
  }
  return info;
}

std::string requestAddress(const VersionInfo& info) { return info.updateUrl + info.productName + "/" + info.version; }

namespace {

// A number of the reply as the library converts it (a fraction is cut); nullopt for
// one beyond long long, whose conversion would be undefined.
std::optional<long long> wholeNumber(const nlohmann::json& value) {
  // Only floating values need the range test; integers convert directly. The range is -2^63
  // inclusive to 2^63 exclusive. NaN fails both comparisons, so the negated test rejects it. A
  // non-number makes get throw, and replyOutcome catches that.
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return std::nullopt;
  }
  return value.get<long long>();
}

CheckResult replyOutcome(std::string_view body) {
  std::string error;
  const auto parsed = parseJson(body, &error);
  if (!parsed) {
    debugLog("version check: " + error);
    return {CheckOutcome::Failed, "the reply is not JSON"};
  }
  try {
    const auto& reply = *parsed;
    const auto code = wholeNumber(reply.at("code"));
    // An out-of-range code is nullopt, which also differs from 200 and is shown as "?". A float
    // code of 200.7 is cut to 200 and passes.
    if (code != 200) {
      return {CheckOutcome::Failed, "the server answered code " + (code ? std::to_string(*code) : std::string("?"))};
    }
    // at() throws when "data" or "total" is missing; the catch below turns that into Failed. A
    // total of 0 or below reads as Current.
    const auto total = wholeNumber(reply.at("data").at("total"));
    if (!total) return {CheckOutcome::Failed, "the reply's total is out of range"};
    return {*total > 0 ? CheckOutcome::Newer : CheckOutcome::Current, {}};
  } catch (const nlohmann::json::exception& e) {
    debugLog(std::string("version check: ") + e.what());
    return {CheckOutcome::Failed, "the reply lacks \"code\" or \"data\"/\"total\""};
  }
}

}  // namespace

// Failed and Current both give false.
bool replyAnnouncesNewVersion(std::string_view body) { return replyOutcome(body).outcome == CheckOutcome::Newer; }

CheckResult checkForNewVersion(const std::filesystem::path& workingFolder, const HttpOptions& options) {
  const auto file = versionInfoPath(workingFolder);
  const auto info = readVersionInfo(file);
  if (!info) return {CheckOutcome::Failed, "no usable " + file.string()};
  const auto reply = httpGet(requestAddress(*info), options);
  // Transport failure is checked first, then the HTTP status, and only then the body.
  if (!reply.transferred) return {CheckOutcome::Failed, reply.error};
  if (reply.status != 200) return {CheckOutcome::Failed, "HTTP " + std::to_string(reply.status)};
  auto result = replyOutcome(reply.body);
  // Only failures are logged; the reason is returned either way.
  if (result.outcome == CheckOutcome::Failed) debugLog("version check: " + result.reason);
  return result;
}

bool CheckNewVersion(const std::filesystem::path& workingFolder, const HttpOptions& options) {
  return checkForNewVersion(workingFolder, options).outcome == CheckOutcome::Newer;
}

std::string installedVersion(const std::filesystem::path& workingFolder, const std::filesystem::path& programFolder) {
  // An empty version string also falls through to the local file, which reports its own damage.
  if (const auto info = readVersionInfo(versionInfoPath(workingFolder)); info && !info->version.empty()) {
    return info->version;
  }
  if (const auto local = readLocalVersion(programFolder)) return local->curVersion;
  return {};
}

}  // namespace qel::update
