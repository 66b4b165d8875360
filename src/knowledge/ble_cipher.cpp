/*
 * Decrypts and encrypts the Bluetooth list file with OpenSSL's EVP AES-256-CBC; the IV is taken
 * from the front of the file or put in front of it. Both directions derive the key from the pass
 * phrase through deriveKey. Both hold the cipher context in a unique_ptr that frees it on every
 * return. Both size the output one block larger than the input, then trim it to the byte counts
 * OpenSSL reports.
 */
#include "knowledge/ble_cipher.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace qel {
namespace {

// AES-256 key length; deriveKey fails unless EVP_BytesToKey yields exactly this many bytes.
constexpr int kKeyBytes = 32;

struct ContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

bool deriveKey(std::string_view passPhrase, std::array<unsigned char, kKeyBytes>& key) {
  // OpenSSL takes the length as an int, so longer phrases are refused rather than truncated.
  if (passPhrase.size() > static_cast<std::size_t>(INT_MAX)) return false;
  // No salt, one round, and no IV output.
  return EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha256(), nullptr,
                        reinterpret_cast<const unsigned char*>(passPhrase.data()), static_cast<int>(passPhrase.size()),
                        1, key.data(), nullptr) == kKeyBytes;
}

void setError(std::string* error, std::string_view text) {
  if (error) *error = text;
}

}  // namespace

std::optional<std::string> decryptBleBytes(std::string_view fileBytes, std::string_view passPhrase,
                                           std::string* error) {
  // A file of exactly 16 bytes passes here with empty ciphertext; the final step then fails,
  // because padded CBC needs at least one block.
  if (fileBytes.size() < kBleIvBytes) {
    setError(error, "file shorter than its 16-byte IV");
    return std::nullopt;
  }
  const std::string_view cipherText = fileBytes.substr(kBleIvBytes);
  // Leaves headroom so that the int length plus a padding block cannot overflow.
  if (cipherText.size() > static_cast<std::size_t>(INT_MAX) - 64) {
    setError(error, "无法解密输入数据");
    return std::nullopt;
  }
  std::array<unsigned char, kKeyBytes> key{};
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) {
    setError(error, "无法创建解密上下文");
    return std::nullopt;
  }
  if (!deriveKey(passPhrase, key) ||
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(),
                         reinterpret_cast<const unsigned char*>(fileBytes.data())) != 1) {
    setError(error, "无法设置解密算法和密钥");
    return std::nullopt;
  }
  // Room for the ciphertext plus one block, the most that Update and Final can write together.
  std::string plain(cipherText.size() + EVP_MAX_BLOCK_LENGTH, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  int written = 0;
  if (EVP_DecryptUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(cipherText.data()),
                        static_cast<int>(cipherText.size())) != 1) {
    setError(error, "无法解密输入数据");
    return std::nullopt;
  }
  int last = 0;
  // Checks and strips the PKCS#7 padding; bad padding is reported here.
  if (EVP_DecryptFinal_ex(context.get(), out + written, &last) != 1) {
    setError(error, "无法完成解密");
    return std::nullopt;
  }
  // For example, 48 ciphertext bytes can give written 32 and last 15, which is 47 bytes of plain
  // text.
  plain.resize(static_cast<std::size_t>(written + last));
  return plain;
}

std::optional<std::string> encryptBleBytes(std::string_view plain, std::string_view passPhrase, const BleIv& iv) {
  if (plain.size() > static_cast<std::size_t>(INT_MAX) - 64) return std::nullopt;
  std::array<unsigned char, kKeyBytes> key{};
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context || !deriveKey(passPhrase, key) ||
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1) {
    return std::nullopt;
  }
  // The IV is copied to the front; then the buffer grows to IV plus plain text plus one block.
  std::string file(reinterpret_cast<const char*>(iv.data()), iv.size());
  file.resize(kBleIvBytes + plain.size() + EVP_MAX_BLOCK_LENGTH);
  auto* out = reinterpret_cast<unsigned char*>(file.data()) + kBleIvBytes;
  int written = 0;
  int last = 0;
  if (EVP_EncryptUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), out + written, &last) != 1) {
    return std::nullopt;
  }
  // For example, 20 bytes of plain text pad to 32 bytes of ciphertext, so the file is 48 bytes.
  file.resize(kBleIvBytes + static_cast<std::size_t>(written + last));
  return file;
}

}  // namespace qel
