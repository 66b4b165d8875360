#pragma once
// Unreadable files are never overwritten before a copy of them is kept beside them:
// "<name>.YYYYMMDD-HHMMSS.unreadable" ("-2", "-3", ... when that name is taken). A file
// whose exact content was already kept aside is not copied again, so a damaged file
// met at every start leaves one copy, not one per start.

#include <filesystem>
#include <optional>
#include <string>

namespace qel {

// The copy holding the file's current content (an existing one, or a new one);
// nullopt, with error set, when the file cannot be read or the copy cannot be written.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace qel
