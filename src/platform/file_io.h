#pragma once
// Whole-file reading and atomic replacement. Every file the program writes goes
// through writeFileAtomically, so a crash leaves either the old or the new content.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

// Reads the whole file; nullopt when it cannot be opened or is larger than maxBytes.
std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes = 64u * 1024u * 1024u);

// Writes to a new temporary file in the same folder (created exclusively under a random
// name, never through a link), flushes it to disk and renames it over the target. The
// target keeps its permission bits; a new file gets 0644 (less the umask). On failure
// the target is untouched and error (if given) says why.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);

// Copies a file by the same atomic replacement.
bool copyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to,
                        std::string* error = nullptr);

// True for a name writeFileAtomically gives its temporary files ("<target>.qeltmp.<16 hex digits>").
bool isTemporaryFileName(std::string_view fileName);

// Removes the temporary files a killed write left below folder (sub-folders included):
// regular files of that name last modified more than minAge ago. Links are neither
// followed nor removed, and a fresh file may belong to a write still under way.
// Returns how many were removed.
std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder,
                                      std::chrono::seconds minAge = std::chrono::seconds(60));

}  // namespace qel
