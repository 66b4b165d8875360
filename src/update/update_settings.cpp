/*
 * Reads the update addresses from the "Update" section of the settings file and checks address
 * text before it is opened or fetched. The checks compare the scheme without regard to case and
 * reject text with spaces or control characters.
 */
#include "update/update_settings.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "platform/ini_profile.h"

namespace qel::update {
namespace {

constexpr std::string_view kSection = "Update";

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// True when the address begins with one of the schemes (in any case); rest is what follows it.
bool restAfterScheme(std::string_view address, std::initializer_list<std::string_view> schemes,
                     std::string_view& rest) {
  for (const auto scheme : schemes) {
    if (startsWithNoCase(address, scheme)) {
      rest = address.substr(scheme.size());
      return true;
    }
  }
  return false;
}

bool plainAddressText(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

}  // namespace

// A missing key reads as the empty default, and both address checks reject an empty address.
UpdateSettings readUpdateSettings(const std::filesystem::path& settingsFile) {
  // Addresses can be long: read them with a buffer beyond the 260 units of the other keys.
  constexpr std::uint32_t kAddressBuffer = 2048;
  UpdateSettings settings;
  settings.installerUrl = ini::readString(settingsFile, kSection, "InstallerURL", {}, kAddressBuffer);
  settings.documentUrl = ini::readString(settingsFile, kSection, "DocumentURL", {}, kAddressBuffer);
  settings.onlineCheckUrl = ini::readString(settingsFile, kSection, "OnlineCheckURL", {}, kAddressBuffer);
  return settings;
}

bool isOpenableAddress(std::string_view address) {
  std::string_view rest;
  if (!restAfterScheme(address, {"http://", "https://", "file://"}, rest)) return false;
  return !rest.empty() && plainAddressText(address);
}

bool isWebAddress(std::string_view address) {
  std::string_view rest;
  if (!restAfterScheme(address, {"http://", "https://"}, rest)) return false;
  return !rest.empty() && plainAddressText(address);
}

}  // namespace qel::update
