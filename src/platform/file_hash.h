#pragma once
// SHA-256 of files and byte strings, as 64 lower-case hex digits: how the program tells
// whether a file still holds exactly what it was given.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

std::string sha256Hex(std::string_view bytes);

// The file's digest, read in pieces; nullopt with error set when it cannot be read.
std::optional<std::string> sha256OfFile(const std::filesystem::path& file, std::string* error = nullptr);

// True for a text of 64 lower-case hex digits (a digest as written above).
bool isSha256Hex(std::string_view text);

}  // namespace qel
