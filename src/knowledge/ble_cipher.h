#pragma once
// The cipher of the encrypted Bluetooth device list ("ble.json").
//
// Byte contract of the file: the first 16 bytes are the AES initialisation vector,
// the rest is AES-256-CBC ciphertext with PKCS#7 padding. The 32-byte key comes
// from the pass phrase through EVP_BytesToKey (SHA-256, no salt, one round); the IV
// is never derived, it always comes from the file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

inline constexpr std::size_t kBleIvBytes = 16;
using BleIv = std::array<std::uint8_t, kBleIvBytes>;

// Decrypts a whole file image. On failure returns nullopt and sets *error to the
// diagnostic of the step that failed ("无法创建解密上下文", "无法设置解密算法和密钥",
// "无法解密输入数据", "无法完成解密", or a note that the file is shorter than its IV).
std::optional<std::string> decryptBleBytes(std::string_view fileBytes, std::string_view passPhrase,
                                           std::string* error = nullptr);

// The inverse, for the resource generator and tests: IV first, then the ciphertext.
std::optional<std::string> encryptBleBytes(std::string_view plain, std::string_view passPhrase, const BleIv& iv);

}  // namespace qel
