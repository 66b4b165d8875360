#pragma once
// Export and import files of keyboard configurations ("*.KB.Config"): the
// all-profiles form ("SingleProfile": 0) or the one-profile form ("SingleProfile": 1),
// each with "MacroGrpInfo", the macro groups holding the macros the keys play.

#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard/import_macros.h"
#include "keyboard/keyboard_config_json.h"
#include "keyboard/keyboard_model.h"

namespace qel::macro {
class MacroStore;
}

namespace qel::keyboard {

// The message the page shows when an import file cannot be taken.
inline constexpr std::string_view kImportErrorMessage = "ImportErr";

// The store's group objects that hold a macro some key of the profiles plays, each
// with only those macros. Empty without a store.
Json usedMacroGroups(std::span<const ProfileSettings> profiles, const macro::MacroStore* store);

// Every onboard profile of the model.
Json exportAllDocument(const KeyboardModel& model, const macro::MacroStore* store);
// The current onboard profile.
Json exportCurrentDocument(const KeyboardModel& model, const macro::MacroStore* store);

// The suffix the import dialog lists.
inline constexpr std::string_view kExchangeSuffix = ".KB.Config";

// The file an export writes: the chosen one, with the suffix added unless it already
// ends in it (in any case), so that the import dialog lists it.
std::filesystem::path exchangeFileName(const std::filesystem::path& chosen);

// The sections an import file must carry, as every export writes them.
inline constexpr std::string_view kRequiredSections[] = {"KBKey", "FnKey", "KBled"};

// An import file, read in full before anything changes.
struct ImportedConfig {
  bool singleProfile = false;
  // The onboard profiles the file changes and their settings after the import; what
  // the file does not carry keeps the value the profile had.
  std::vector<int> onboardProfiles;
  std::vector<ProfileSettings> profiles;
  // The members of "KBconfig" the file carries, of those an export writes.
  std::vector<std::string> sections;
  CarriedMacros carried;
  std::set<MacroKey> macrosToAdd;
};

// Reads an import file onto the model's current profiles. nullopt, with one problem per
// fault, when the file is not JSON (or nested too deeply), lacks a section every export
// carries, names a key this keyboard does not have, holds an array too short for a
// profile, a member of the wrong type, a value out of its range, or a key bound to a
// macro neither the file nor the store holds.
std::optional<ImportedConfig> readImportFile(const std::filesystem::path& file, const KeyboardModel& model,
                                             const macro::MacroStore* store, ConfigProblems& problems);

}  // namespace qel::keyboard
