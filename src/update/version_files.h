#pragma once
// The version window's two files: the installed version with the address of the
// version description, and the downloaded description of the newest version.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qel::update {

struct LocalVersion {
  std::string curVersion;
  std::string severCenterUrl;
};

// "Version/LocalVersion.json" below the program folder. Both files read as nullopt when
// missing; a damaged one (not JSON, nested too deep, a member missing or not a text) is
// kept aside and reported as well.
std::optional<LocalVersion> readLocalVersion(const std::filesystem::path& programFolder);
// "MaxVersion" of "SeverVersion.json" below the program folder.
std::optional<std::string> readServerMaxVersion(const std::filesystem::path& programFolder);
// True when a downloaded text is a version description readServerMaxVersion accepts;
// nothing else may replace a good "SeverVersion.json".
bool isServerVersionText(std::string_view text, std::string* why = nullptr);
// The comparison label of the version window: the language's pattern ("VersionComparison")
// with %1 the installed and %2 the newest version.
std::string versionComparisonText(std::string_view pattern, const std::string& current, const std::string& newest);

}  // namespace qel::update
