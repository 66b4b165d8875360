#pragma once
// File-to-file decryption of an encrypted list file (format in ble_cipher.h).

#include <filesystem>
#include <string_view>

namespace qel {

// Decrypts input into output, replacing output atomically. When both paths are the
// same file the plain text goes to input + ".temp" instead. Returns false, with a
// debug line naming the failed step and the input, when the input cannot be read,
// the output cannot be written or decryption fails (nothing is written then).
// The program itself never calls this for the Bluetooth list (LoadBleNames keeps
// the plain text in memory); it stays for tools and for compatibility.
bool DecryptFile(const std::filesystem::path& input, const std::filesystem::path& output, std::string_view passPhrase);

}  // namespace qel
