#pragma once
// "*.Macro.Config" files: one group object, as in the macro file, exchanged between
// users. An export never carries device bindings.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "macro/macro_json.h"

namespace qel::macro {

// What the open and save dialogs offer.
inline constexpr std::string_view kGroupFileFilterName = "Config Flie(*.Macro.Config)";
inline constexpr std::string_view kGroupFilePattern = "*.Macro.Config";
inline constexpr std::string_view kGroupFileDefaultExtension = "Config";

// The group object of a group file; nullopt, with the reason in error, when the file
// cannot be read, is not JSON, is not an object, has no "GrpName", or holds a member
// the macro file could not hold.
std::optional<Json> readGroupFile(const std::filesystem::path& file, std::string* error = nullptr);

// The export form of a group object: every macro with "BindKeys" 0 and no "BindKeysInfo".
Json exportForm(Json group);

// Writes the export form of group (indentation 4), replacing the file atomically.
bool writeGroupFile(const std::filesystem::path& file, const Json& group, std::string* error = nullptr);

}  // namespace qel::macro
