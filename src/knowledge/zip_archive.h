#pragma once
// Reading a password-protected zip archive (libzip) and extracting its entries
// into a folder without ever writing outside it.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct zip;

namespace qel {

// Extraction refusals of our own; libzip's codes (ZIP_ER_*) are all positive.
inline constexpr int kZipUnsafeName = -1;      // the entry's name would leave the folder
inline constexpr int kZipTooLarge = -2;        // the entry decompresses to more than allowed
inline constexpr int kZipTooManyEntries = -3;  // the archive holds more entries than allowed

struct ZipFailure {
  int code = 0;         // a libzip ZIP_ER_* code or one of the refusals above
  int systemError = 0;  // errno, when a file operation failed
  std::string reason;   // for the debug line
};

class ZipArchive {
 public:
  // Opens the archive read-only; the password serves every encrypted entry.
  static std::optional<ZipArchive> open(const std::filesystem::path& file, const std::string& password,
                                        ZipFailure& failure);

  std::size_t count() const;
  // The entry's name as stored; empty when the index is out of range.
  std::string name(std::size_t index) const;
  // The entry's decompressed bytes. More than maxBytes is refused (kZipTooLarge):
  // the size the header claims is checked first and the bytes actually produced
  // while reading, so a lying header does not get past the limit.
  std::optional<std::string> read(std::size_t index, std::size_t maxBytes, ZipFailure& failure) const;

 private:
  struct Close {
    void operator()(struct zip* archive) const;
  };
  explicit ZipArchive(struct zip* archive) : archive_(archive) {}
  std::unique_ptr<struct zip, Close> archive_;
};

// True when a stored name stays inside the extraction folder: relative, no ".."
// part, no backslash and no drive or stream colon.
bool isSafeZipEntryName(std::string_view name);

// Extracts one entry below folder (creating the sub-folders it names), replacing an
// existing file atomically unless it already holds the same bytes. Returns the number of bytes written, or nullopt with
// the failure; nothing is written when the entry is refused or cannot be read.
std::optional<std::size_t> extractZipEntry(const ZipArchive& archive, std::size_t index,
                                           const std::filesystem::path& folder, std::size_t maxBytes,
                                           ZipFailure& failure);

}  // namespace qel
