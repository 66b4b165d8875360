#include "update/version_files.h"

#include <nlohmann/json.hpp>

#include "platform/debug_log.h"
#include "platform/file_io.h"

namespace qel::update {
namespace {

std::optional<nlohmann::json> readJson(const std::filesystem::path& file) {
  const auto text = readFile(file, 1u << 20);
  if (!text) return std::nullopt;
  auto document = nlohmann::json::parse(*text, nullptr, false);
  if (document.is_discarded()) {
    debugLog("version files: " + file.string() + " is not valid JSON");
    return std::nullopt;
  }
  return document;
}

}  // namespace

std::optional<LocalVersion> readLocalVersion(const std::filesystem::path& programFolder) {
  const auto document = readJson(programFolder / "Version" / "LocalVersion.json");
  if (!document) return std::nullopt;
  try {
    const auto& local = document->at("LocalVersion");
    return LocalVersion{local.at("CurVersion").get<std::string>(), local.at("SeverCenterURL").get<std::string>()};
  } catch (const nlohmann::json::exception& e) {
    debugLog(std::string("version files: LocalVersion.json: ") + e.what());
    return std::nullopt;
  }
}

std::optional<std::string> readServerMaxVersion(const std::filesystem::path& programFolder) {
  const auto document = readJson(programFolder / "SeverVersion.json");
  if (!document) return std::nullopt;
  try {
    return document->at("SeverVersion").at("MaxVersion").get<std::string>();
  } catch (const nlohmann::json::exception& e) {
    debugLog(std::string("version files: SeverVersion.json: ") + e.what());
    return std::nullopt;
  }
}

std::string versionComparisonText(const std::string& current, const std::string& newest) {
  return "当前版本" + current + "，最新版本：" + newest;
}

}  // namespace qel::update
