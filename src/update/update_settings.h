#pragma once
// The update addresses the program configures itself (the version files give the
// others): the installer that the version window downloads, the document it opens,
// and the address its connectivity test asks. They live in the "Update" section of
// the application settings file.

#include <filesystem>
#include <string>
#include <string_view>

namespace qel::update {

struct UpdateSettings {
  std::string installerUrl;    // "InstallerURL"
  std::string documentUrl;     // "DocumentURL"
  std::string onlineCheckUrl;  // "OnlineCheckURL"
};

// Read afresh from the settings file; a missing key reads as empty.
UpdateSettings readUpdateSettings(const std::filesystem::path& settingsFile);

// Whether the address may be handed to the desktop's opener: only http://, https://
// and file:// addresses with something after the scheme, no blanks or control
// characters (the opener must never see an option or a command).
bool isOpenableAddress(std::string_view address);

// Whether the address is one the connectivity test can ask (http:// or https://).
bool isWebAddress(std::string_view address);

}  // namespace qel::update
