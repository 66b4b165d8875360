/*
 * Decrypts an encrypted file in memory with decryptBleBytes and writes the plain text atomically,
 * sending it to a ".temp" sibling when input and output name the same file, so the encrypted
 * source is never overwritten.
 */
#include "knowledge/decrypt_file.h"

#include <string>
#include <system_error>

#include "knowledge/ble_cipher.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"

namespace qel {
namespace {

constexpr std::size_t kMaxEncryptedBytes = 16u * 1024u * 1024u;

// equivalent fails when either path does not exist yet, so a lexical comparison follows, matching
// "a/./x" with "a/x".
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  return a.lexically_normal() == b.lexically_normal();
}

}  // namespace

bool DecryptFile(const std::filesystem::path& input, const std::filesystem::path& output, std::string_view passPhrase) {
  // Inputs above 16 MiB fail this read.
  const auto data = readFile(input, kMaxEncryptedBytes);
  if (!data) {
    debugLog("DecryptFile: cannot read " + input.string());
    return false;
  }
  std::string error;
  const auto plain = decryptBleBytes(*data, passPhrase, &error);
  if (!plain) {
    debugLog(error + " (" + input.string() + ")");
    return false;
  }
  const auto target = sameFile(input, output) ? std::filesystem::path(input.string() + ".temp") : output;
  if (!writeFileAtomically(target, *plain, &error)) {
    debugLog("DecryptFile: " + error);
    return false;
  }
  return true;
}

}  // namespace qel
