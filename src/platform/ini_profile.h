#pragma once
// Profile (INI) files with the behaviour of the classic profile-string functions:
// case-insensitive section and key names (ASCII letters), first copy wins, values cut
// to the caller's buffer size in UTF-16 units. Files are UTF-8; a file with a UTF-16LE,
// UTF-16BE or UTF-8 byte-order mark is read and written in that form. Every call sees
// the file as it is on disk (a parse is reused only while the file is unchanged, see
// ini_cache.h); every write replaces the file atomically and keeps every other line
// byte for byte. New lines take the file's first line end (CRLF in a new file); names
// and values are written trimmed. Writes within the process run one at a time. A file
// larger than kMaxFileBytes reads as missing and is never written.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ini {

constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;

// --- The raw functions. A null pointer stands for a NULL argument. ---------------
// Sizes are in UTF-16 units; results are what the classic functions return. A null
// section in getPrivateProfileString lists the section names, a null key the key names.
// Names passed in are trimmed; a file in a missing folder reads as the default.

std::uint32_t getPrivateProfileString(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                                      char16_t* buffer, std::uint32_t size, const std::filesystem::path& file);
std::uint32_t getPrivateProfileInt(const char16_t* section, const char16_t* key, int defaultValue,
                                   const std::filesystem::path& file);
std::uint32_t getPrivateProfileSection(const char16_t* section, char16_t* buffer, std::uint32_t size,
                                       const std::filesystem::path& file);
std::uint32_t getPrivateProfileSectionNames(char16_t* buffer, std::uint32_t size, const std::filesystem::path& file);
// value == nullptr deletes the key; key == nullptr deletes the section (and all its lines).
// False when the section is null, the folder is missing or the file cannot be replaced.
// Nothing is escaped: a value holding a line end makes a new line.
bool writePrivateProfileString(const char16_t* section, const char16_t* key, const char16_t* value,
                               const std::filesystem::path& file);

// --- What the program calls. Texts are UTF-8. --------------------------------------
constexpr std::uint32_t kValueBuffer = 260;
constexpr std::uint32_t kSectionBuffer = 4096;

// The value cut to size - 1 UTF-16 units, or the default when the key is missing.
std::string readString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                       std::string_view defaultValue = {}, std::uint32_t size = kValueBuffer);
// getPrivateProfileInt's rules (the default for a missing or empty value).
int readInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int defaultValue = 0);
// The value read as text (260 units) and converted as a decimal number: missing or
// non-numeric reads as 0.
int readNumber(const std::filesystem::path& file, std::string_view section, std::string_view key);
// The whole section as raw "name=value" entries, as fetched into a buffer of size units.
std::vector<std::string> readSection(const std::filesystem::path& file, std::string_view section,
                                     std::uint32_t size = kSectionBuffer);
bool writeString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                 std::string_view value);
bool writeInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int value);
bool deleteKey(const std::filesystem::path& file, std::string_view section, std::string_view key);
bool deleteSection(const std::filesystem::path& file, std::string_view section);

}  // namespace qel::ini
