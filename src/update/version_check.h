#pragma once
// Asks the update server whether a newer version exists. The request data come
// from the updater's own version file, so the program and the updater agree on
// the product and the installed version.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "update/http_get.h"

namespace qel::update {

struct VersionInfo {
  std::string productName;
  std::string version;
  std::string updateUrl;
};

// "AutoUpdate/res/version/VersionInfo.json" below the working folder.
std::filesystem::path versionInfoPath(const std::filesystem::path& workingFolder);

std::optional<VersionInfo> readVersionInfo(const std::filesystem::path& file);

// update_url + product_name + "/" + version: plain concatenation, the address is
// expected to end with a separator.
std::string requestAddress(const VersionInfo& info);

// True when the server's reply body says that newer versions exist
// ("code" 200 and "data"/"total" above 0). Malformed replies are false.
bool replyAnnouncesNewVersion(std::string_view body);

// What the check found. Failed covers everything that gave no answer: no version
// file, no server, a reply other than HTTP 200, a malformed body or a "code" other than 200.
enum class CheckOutcome { Newer, Current, Failed };
struct CheckResult {
  CheckOutcome outcome = CheckOutcome::Failed;
  std::string reason;  // why it failed
};
CheckResult checkForNewVersion(const std::filesystem::path& workingFolder, const HttpOptions& options = {});

// The whole check as a yes or no: true only for CheckOutcome::Newer.
bool CheckNewVersion(const std::filesystem::path& workingFolder, const HttpOptions& options = {});

// The installed version the About tab shows: the updater's version file (the version
// the check asks about), else "CurVersion" of the local version file; empty when neither says.
std::string installedVersion(const std::filesystem::path& workingFolder, const std::filesystem::path& programFolder);

}  // namespace qel::update
