/*
 * Keeps a JSON record, per profile, of what each macro key was last given, so a later apply can
 * tell whether the device still matches. boundMacroEntry turns a stored macro into "slot:hash" by
 * building its device image and hashing the image bytes. readBoundMacroState reads one profile's
 * map from the file, and boundMacrosInStep compares that map with a freshly built one.
 * recordBoundMacros merges a new state into the file and rewrites it atomically. Every read goes
 * through readTree, which treats a missing file as empty and a malformed one as unreadable.
 */
#include "macro/bound_macro_state.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "macro/macro_image.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/json_read.h"
#include "platform/kept_aside.h"

namespace qel::macro {

std::filesystem::path boundMacroFile(const std::filesystem::path& deviceFolder) {
  return deviceFolder / "Config" / std::string(kBoundMacroFileName);
}
namespace {

// FNV-1a: enough to tell two images apart; nothing depends on it being secret.
std::string hashOf(std::span<const std::uint8_t> bytes) {
  // Seeds with the 64-bit FNV offset basis and multiplies by the 64-bit FNV prime after each XOR;
  // the product wraps modulo 2^64 as unsigned arithmetic does.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  // Sixteen hex digits plus the terminating null; %016llx pads with zeros, so every hash has the
  // same length: a hash of 0x1f prints as 000000000000001f.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Profiles of keys of strings, and nothing else: one wrong value and the whole record
// is in doubt.
bool wellFormed(const nlohmann::json& tree) {
  if (!tree.is_object()) return false;
  const auto profiles = tree.find("profiles");
  // A tree with no "profiles" member is still well formed: nothing has been recorded yet.
  if (profiles == tree.end()) return true;
  if (!profiles->is_object()) return false;
  return std::all_of(profiles->begin(), profiles->end(), [](const nlohmann::json& entries) {
    return entries.is_object() &&
           std::all_of(entries.begin(), entries.end(), [](const nlohmann::json& value) { return value.is_string(); });
  });
}

std::optional<nlohmann::json> readTree(const std::filesystem::path& file) {
  std::error_code error;
  // An error from exists also yields false, so the file is then treated as absent and its state as
  // empty.
  if (!std::filesystem::exists(file, error)) return nlohmann::json::object();
  std::string reason;
  auto tree = readJsonFile(file, &reason);
  // Parse failures and shape failures both give nullopt, so a damaged record is never mistaken for
  // an empty one.
  if (!tree || !wellFormed(*tree)) {
    debugLog("bound macros: " + file.string() + " cannot be read" + (reason.empty() ? "" : ": " + reason));
    return std::nullopt;
  }
  return tree;
}

}  // namespace

std::string boundMacroEntry(const MacroData* stored, int slot) {
  // A null or empty macro plays nothing, so it is recorded as "none" with no slot, as is one whose
  // image fails to build.
  if (!stored || stored->num == 0) return std::string(kNoBoundMacro);
  const MacroImage image = BuildDeviceImage(*stored);
  if (!image.ok()) return std::string(kNoBoundMacro);
  // Slot 3 gives "3:" followed by the 16-digit hash; a new slot or any changed image byte gives a
  // different entry.
  return std::to_string(slot) + ":" + hashOf(image.bytes);
}

std::optional<BoundMacroState> readBoundMacroState(const std::filesystem::path& file, int profile) {
  const auto tree = readTree(file);
  if (!tree) return std::nullopt;
  BoundMacroState state;
  const auto profiles = tree->find("profiles");
  if (profiles == tree->end()) return state;
  const auto entries = profiles->find(std::to_string(profile));
  if (entries == profiles->end()) return state;
  // wellFormed has already checked that every value of every profile is a string, so
  // get<std::string> cannot throw here.
  for (const auto& [key, value] : entries->items()) state.emplace(key, value.get<std::string>());
  return state;
}

bool boundMacrosInStep(const std::filesystem::path& file, int profile, const BoundMacroState& now) {
  const auto last = readBoundMacroState(file, profile);
  // An unreadable record gives nullopt and so never counts as in step.
  return last && *last == now;
}

bool recordBoundMacros(const std::filesystem::path& file, int profile, const BoundMacroState& written,
                       std::optional<std::span<const std::string>> onlyKeys) {
  auto tree = readTree(file);
  if (!tree) {
    std::string error;
    // The damaged file must be kept aside before it is replaced; if that fails, nothing is written
    // and the file is left untouched.
    if (!keepAside(file, &error)) {
      debugLog("bound macros: " + file.string() + " not kept aside (" + error + "); left as it is");
      return false;
    }
    tree = nlohmann::json::object();
  }
  // operator[] creates "profiles" and the profile as null members when they are missing.
  auto& entries = (*tree)["profiles"][std::to_string(profile)];
  // Without onlyKeys the profile's entries are replaced wholesale; with onlyKeys, entries of keys
  // not listed survive.
  if (!onlyKeys || entries.is_null()) entries = nlohmann::json::object();
  for (const auto& [key, value] : written) {
    if (!onlyKeys || std::find(onlyKeys->begin(), onlyKeys->end(), key) != onlyKeys->end()) entries[key] = value;
  }
  if (onlyKeys) {
    // A key that no longer plays a macro leaves the list.
    for (const auto& key : *onlyKeys) {
      if (!written.contains(key)) entries.erase(key);
    }
  }
  std::string error;
  // dump(4) indents the written JSON by four spaces.
  if (!writeFileAtomically(file, tree->dump(4), &error)) {
    debugLog("bound macros: " + file.string() + " not written: " + error);
    return false;
  }
  return true;
}

}  // namespace qel::macro
