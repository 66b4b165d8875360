#include "platform/file_hash.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>

namespace qel {
namespace {

struct DigestFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestFree>;

std::string hexOf(const unsigned char* bytes, unsigned int size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2u);
  for (unsigned int i = 0; i < size; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0xF];
  }
  return text;
}

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

class Sha256 {
 public:
  Sha256() : context_(EVP_MD_CTX_new()) {
    ok_ = context_ && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) == 1;
  }
  void add(std::string_view bytes) { ok_ = ok_ && EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) == 1; }
  std::optional<std::string> finish() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (!ok_ || EVP_DigestFinal_ex(context_.get(), digest.data(), &size) != 1) return std::nullopt;
    return hexOf(digest.data(), size);
  }

 private:
  DigestContext context_;
  bool ok_ = false;
};

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  Sha256 digest;
  digest.add(bytes);
  // Only an allocation failure inside OpenSSL gets here without a digest.
  return digest.finish().value_or(std::string());
}

std::optional<std::string> sha256OfFile(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    setError(error, "cannot open " + file.string());
    return std::nullopt;
  }
  Sha256 digest;
  std::array<char, 65536> buffer{};
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    digest.add(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
  }
  if (in.bad()) {
    setError(error, "cannot read " + file.string());
    return std::nullopt;
  }
  auto hex = digest.finish();
  if (!hex) setError(error, "no SHA-256 digest for " + file.string());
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
