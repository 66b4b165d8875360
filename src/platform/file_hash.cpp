/*
 * Computes SHA-256 through OpenSSL's EVP digest interface, either piece by piece with Sha256 or in
 * one call, and renders the result as lower-case hex. sha256OfFile streams a file through a Sha256
 * in 64 KiB reads, and isSha256Hex checks text against that output form.
 */
#include "platform/file_hash.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>

namespace qel {
namespace {

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

// The header only declares the context struct, so the deleter is defined here, where OpenSSL's
// free call is visible.
void Sha256::Free::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  // ok_ stays false when allocation or initialisation fails, and every later add or hex then does
  // nothing.
  ok_ = context_ && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) == 1;
}

Sha256::~Sha256() = default;

void Sha256::add(std::string_view bytes) {
  // After one failed update, ok_ stays false and no further bytes are fed in.
  ok_ = ok_ && EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) == 1;
}

std::string Sha256::hex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (!ok_ || EVP_DigestFinal_ex(context_.get(), digest.data(), &size) != 1) return {};
  // Finalising ends the context, so ok_ drops to false and a second call returns empty.
  ok_ = false;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2u);
  for (unsigned int i = 0; i < size; ++i) {
    // Each byte gives two digits, high nibble first: 0x3c becomes "3c".
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0xF];
  }
  return text;
}

std::string sha256Hex(std::string_view bytes) {
  Sha256 digest;
  digest.add(bytes);
  // Only an allocation failure inside OpenSSL gets here without a digest.
  return digest.hex();
}

std::optional<std::string> sha256OfFile(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    setError(error, "cannot open " + file.string());
    return std::nullopt;
  }
  Sha256 digest;
  std::array<char, 65536> buffer{};
  // The last read is short and sets failbit, but gcount still holds what it got, so those bytes
  // are hashed before the loop ends.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    digest.add(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
  }
  // Only bad() marks a read error; the failbit from reaching the end is expected.
  if (in.bad()) {
    setError(error, "cannot read " + file.string());
    return std::nullopt;
  }
  std::string hex = digest.hex();
  if (hex.empty()) {
    setError(error, "no SHA-256 digest for " + file.string());
    return std::nullopt;
  }
  return hex;
}

bool isSha256Hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace qel
