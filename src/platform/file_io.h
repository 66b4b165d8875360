#pragma once
// Whole-file reading and atomic replacement. Every file the program writes goes
// through writeFileAtomically, so a crash leaves either the old or the new content.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

// Reads the whole file; nullopt when it cannot be opened or is larger than maxBytes.
std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes = 64u * 1024u * 1024u);

// Writes to a temporary file in the same folder, flushes it to disk and renames it
// over the target. On failure the target is untouched and error (if given) says why.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);

// Copies a file by the same atomic replacement.
bool copyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to,
                        std::string* error = nullptr);

}  // namespace qel
