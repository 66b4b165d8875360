#pragma once
// What every fuzz target shares: a scratch folder of its own process for parsers
// that read files, a quiet debug output, and the source tree for shipped files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace qel::fuzz {

// A folder made for this process on first use and removed when it ends.
const std::filesystem::path& scratchDir();

// Replaces the file below the scratch folder (creating its folders) with the bytes;
// returns its full path. A plain write: the parsers under test only read it.
std::filesystem::path writeScratch(std::string_view relative, std::string_view bytes);

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Debug lines are dropped: one per rejected input would make the fuzzer write-bound.
void silenceDebugLog();

// The repository, for the shipped device folders and files.
std::filesystem::path sourceDir();

// Copies a shipped folder (relative to the repository) below the scratch folder.
std::filesystem::path copyShipped(std::string_view relative);

}  // namespace qel::fuzz
