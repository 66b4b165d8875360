#pragma once
// Export and import files of keyboard configurations ("*.KB.Config"): the
// all-profiles form ("SingleProfile": 0) or the one-profile form ("SingleProfile": 1),
// each with "MacroGrpInfo", the macro groups holding the macros the keys play.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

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

// An import file, read in full before anything changes.
struct ImportedConfig {
  bool singleProfile = false;
  // One profile: [0] for the current onboard profile. All profiles: onboard profiles 0 and 1.
  std::vector<ProfileSettings> profiles;
};

// Reads an import file onto new settings of the model's profiles. nullopt, with the
// problems, when the file is not JSON, not an object or has a member of the wrong type.
std::optional<ImportedConfig> readImportFile(const std::filesystem::path& file, const KeyboardModel& model,
                                             ConfigProblems& problems);

}  // namespace qel::keyboard
