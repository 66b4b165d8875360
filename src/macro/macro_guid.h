#pragma once
// GUID texts for groups and macros.

#include <optional>
#include <string>

namespace qel::macro {

// A fresh random (version 4) GUID as "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X":
// 36 upper-case characters, no braces. nullopt (and the debug line
// "generate guid failed!") when the system's random source fails.
std::optional<std::string> NewGuid();

// The GUID text of 16 raw bytes laid out as a system GUID (Data1..Data3 little-endian).
std::string formatGuid(const unsigned char (&bytes)[16]);

}  // namespace qel::macro
