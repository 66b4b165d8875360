// The update server's replies and the version files: the check's reply body, the
// updater's "VersionInfo.json", "Version/LocalVersion.json" and the downloaded
// "SeverVersion.json". Every one of them gets the same bytes.

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "update/version_check.h"
#include "update/version_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::silenceDebugLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = qel::fuzz::asText(data, size);
  qel::update::replyAnnouncesNewVersion(bytes);

  const auto& folder = qel::fuzz::scratchDir();
  const auto infoFile = qel::update::versionInfoPath(folder);
  qel::fuzz::writeScratch("AutoUpdate/res/version/VersionInfo.json", bytes);
  if (const auto info = qel::update::readVersionInfo(infoFile)) qel::update::requestAddress(*info);

  qel::fuzz::writeScratch("Version/LocalVersion.json", bytes);
  qel::fuzz::writeScratch("SeverVersion.json", bytes);
  const auto local = qel::update::readLocalVersion(folder);
  const auto newest = qel::update::readServerMaxVersion(folder);
  if (local && newest) qel::update::versionComparisonText(local->curVersion, *newest);
  return 0;
}
