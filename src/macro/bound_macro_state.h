#pragma once
// What a device was last given for its macro keys, kept beside the configuration
// stamps. The stamps only say that the configuration file did not change; a macro
// can change behind it (the macro page, an import, qelctl), so the next apply also
// compares each bound key's slot and image with what was last written for it.
//
// File: {"profiles": {"<profile>": {"<key>": "<slot>:<image hash>" | "none", ...}}}
// A missing file, or a profile the file does not name, counts as "nothing bound".

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "macro/macro_data.h"

namespace qel::macro {

// Key (as the device side names it) -> what it plays: "slot:hash", or "none" for a
// key left without a function (its macro gone, empty or too long).
using BoundMacroState = std::map<std::string, std::string>;

inline constexpr std::string_view kBoundMacroFileName = "BoundMacros.json";
inline constexpr std::string_view kNoBoundMacro = "none";

// deviceFolder/Config/BoundMacros.json
std::filesystem::path boundMacroFile(const std::filesystem::path& deviceFolder);

// The entry of a key that plays stored (null: its macro is gone) from slot.
std::string boundMacroEntry(const MacroData* stored, int slot);

// The state last recorded for a profile; nullopt when the file exists but cannot be
// read (then nothing can be trusted to be on the device).
std::optional<BoundMacroState> readBoundMacroState(const std::filesystem::path& file, int profile);

// True when the device holds what now describes for the profile.
bool boundMacrosInStep(const std::filesystem::path& file, int profile, const BoundMacroState& now);

// Replaces the profile's entries (all of them, or only the keys given) and writes the
// file atomically. An unreadable file is kept aside first and then started afresh.
bool recordBoundMacros(const std::filesystem::path& file, int profile, const BoundMacroState& written,
                       std::optional<std::span<const std::string>> onlyKeys = std::nullopt);

}  // namespace qel::macro
