#pragma once
// Building a zip archive in memory (libzip), for the resource generator and for
// tests that need archives of their own.

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace qel {

struct ZipWriteItem {
  std::string name;  // stored as given: the writer does not judge names
  std::string bytes;
};

enum class ZipEncryption { None, TraditionalPkware, Aes256 };

struct ZipWriteOptions {
  ZipEncryption encryption = ZipEncryption::TraditionalPkware;
  std::string password;
  std::time_t modified = 0;  // stored as the entries' time (DOS time, local zone)
};

// The archive's bytes, or nullopt with *error. Encrypted entries carry random
// header bytes, so two builds of the same items differ.
std::optional<std::string> buildZip(const std::vector<ZipWriteItem>& items, const ZipWriteOptions& options,
                                    std::string* error = nullptr);

}  // namespace qel
