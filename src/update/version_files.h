#pragma once
// The version window's two files: the installed version with the address of the
// version description, and the downloaded description of the newest version.

#include <filesystem>
#include <optional>
#include <string>

namespace qel::update {

struct LocalVersion {
  std::string curVersion;
  std::string severCenterUrl;
};

// "Version/LocalVersion.json" below the program folder.
std::optional<LocalVersion> readLocalVersion(const std::filesystem::path& programFolder);
// "MaxVersion" of "SeverVersion.json" below the program folder.
std::optional<std::string> readServerMaxVersion(const std::filesystem::path& programFolder);
// The comparison label of the version window.
std::string versionComparisonText(const std::string& current, const std::string& newest);

}  // namespace qel::update
