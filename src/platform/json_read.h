#pragma once
// JSON from files that may be damaged or hostile. Nesting deeper than kMaxJsonDepth is
// refused before anything is built, so no later step (a printer, a walk) can recurse
// without bound, and what is written back stays within a small multiple of what was read.

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

constexpr int kMaxJsonDepth = 64;
constexpr std::size_t kMaxJsonFileBytes = 16u * 1024u * 1024u;

// The parsed document; nullopt with error set ("nested deeper than 64 levels",
// "not valid JSON: ...") otherwise. Never throws.
std::optional<nlohmann::json> parseJson(std::string_view text, std::string* error = nullptr,
                                        int maxDepth = kMaxJsonDepth);

// Reads and parses a file; error says "missing", "larger than N bytes", "cannot be
// read" or why parsing failed.
std::optional<nlohmann::json> readJsonFile(const std::filesystem::path& file, std::string* error = nullptr,
                                           std::size_t maxBytes = kMaxJsonFileBytes, int maxDepth = kMaxJsonDepth);

}  // namespace qel
