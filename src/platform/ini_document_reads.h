#pragma once
// readString and readSection (ini_profile.h) on a file the caller read and parsed once,
// for a file read whole for many values (a language file) rather than a key at a time.
// Same results, cut sizes included.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_document.h"
#include "platform/ini_profile.h"

namespace qel::ini {

std::string readString(const ProfileDocument& document, std::string_view section, std::string_view key,
                       std::string_view defaultValue = {}, std::uint32_t size = kValueBuffer);
std::vector<std::string> readSection(const ProfileDocument& document, std::string_view section,
                                     std::uint32_t size = kSectionBuffer);

}  // namespace qel::ini
