#pragma once
// What the per-user copy of "res/" was given by the install: for every shipped file the
// SHA-256 of its bytes as they were copied. A file of the copy whose digest still equals
// the recorded one was never changed by the user, so a newer install may replace it.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace qel {

struct ShippedManifest {
  // The install's fingerprint (names, sizes, times) when the copy was last brought fully
  // up to date with it; empty when that is unknown or a start stopped half-way.
  std::string install;
  // Path below "res/" in generic form ("Language/lan_en.ini") -> SHA-256 as shipped.
  std::map<std::string, std::string> files;
};

// Kept at the copy's root; the dot keeps it out of every resource name.
inline constexpr const char* kShippedManifestName = ".shipped.json";

enum class ManifestState { missing, damaged, read };

struct ManifestRead {
  ManifestState state = ManifestState::missing;
  ShippedManifest manifest;  // empty unless read
  std::string error;         // why it is damaged
};

// Every entry is checked: a path leaving the copy or a digest that is not one makes the
// whole file damaged, since a wrong entry would let an upgrade overwrite a user's file.
ManifestRead readShippedManifest(const std::filesystem::path& file);

bool writeShippedManifest(const std::filesystem::path& file, const ShippedManifest& manifest,
                          std::string* error = nullptr);

}  // namespace qel
