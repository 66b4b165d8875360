#pragma once
// Folders named by environment variables (the XDG base directories and the like).

#include <filesystem>
#include <optional>

namespace qel {

// The variable's value when it is an absolute path; nullopt when unset, empty or relative
// (the XDG rules say relative values are to be ignored).
std::optional<std::filesystem::path> absolutePathFromEnvironment(const char* name);

}  // namespace qel
