#pragma once
// SHA-256 of files and byte strings, as 64 lower-case hex digits: how the program tells
// whether a file still holds exactly what it was given.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace qel {

// The digest of bytes that arrive in pieces (a download is never held whole).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void add(std::string_view bytes);
  // Lower-case hex of everything added; empty when the digest could not be computed
  // (only an allocation failure inside OpenSSL). Ends the digest: add nothing after it.
  std::string hex();

 private:
  struct Free {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> context_;
  bool ok_ = false;
};

std::string sha256Hex(std::string_view bytes);

// The file's digest, read in pieces; nullopt with error set when it cannot be read.
std::optional<std::string> sha256OfFile(const std::filesystem::path& file, std::string* error = nullptr);

// True for a text of 64 lower-case hex digits (a digest as written above).
bool isSha256Hex(std::string_view text);

}  // namespace qel
