/*
 * Resolves file names inside deviceFolder/Config, taking an existing file whose name matches up to
 * ASCII case; addedProfileFile builds its name on top.
 */
#include "keyboard/config_files.h"

#include <system_error>

#include "platform/text.h"

namespace qel::keyboard {

std::filesystem::path configFile(const std::filesystem::path& deviceFolder, std::string_view name) {
  const auto folder = deviceFolder / "Config";
  auto exact = folder / std::string(name);
  std::error_code error;
  if (std::filesystem::exists(exact, error)) return exact;
  // A folder that cannot be listed, or an error midway through, ends the scan quietly and the
  // exact path is returned.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (equalsIgnoreCaseAscii(it->path().filename().string(), name)) return it->path();
  }
  return exact;
}

std::filesystem::path addedProfileFile(const std::filesystem::path& deviceFolder, int index) {
  return configFile(deviceFolder, "Profile" + std::to_string(index) + ".json");
}

}  // namespace qel::keyboard
