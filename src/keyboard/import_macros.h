#pragma once
// The macros a keyboard import file carries in "MacroGrpInfo" (the groups of an export,
// each holding only the macros its keys play). A key of the file bound to a macro the
// store lacks gets the file's copy, added to the store in a group of its own; a key
// bound to a macro found in neither place makes the file unusable, since the key
// would otherwise reach the keyboard with no function at all.

#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "keyboard/keyboard_config_json.h"
#include "keyboard/keyboard_records.h"

namespace qel::macro {
class MacroStore;
}

namespace qel::keyboard {

// (group GUID, macro GUID).
using MacroKey = std::pair<std::string, std::string>;

struct CarriedMacros {
  std::map<MacroKey, Json> macros;     // the file's macro objects
  std::map<std::string, Json> groups;  // the file's group objects, without their macros
};

// Reads "MacroGrpInfo" (absent: none carried). Members of the wrong kind and macros
// the macro file could not hold are problems.
CarriedMacros readCarriedMacros(const Json& document, ConfigProblems& problems);

// One profile of an import, as the file names it in problems ("" for a one-profile
// file, "[p]" for element p of an all-profiles file).
struct ImportedProfileRef {
  const ProfileSettings* settings = nullptr;
  std::string element;
};

// The carried macros the profiles' keys need because the store lacks them; a key bound
// to a macro in neither place is a problem naming the key and the macro.
std::set<MacroKey> macrosToAdd(std::span<const ImportedProfileRef> profiles, const CarriedMacros& carried,
                               const macro::MacroStore* store, ConfigProblems& problems);

// Adds the needed macros to the store in one new group named after groupName (made
// unique), saves the macro file, and binds the profiles' keys to the macros' new GUIDs
// with memory ids by the slot rule. False, with nothing bound, when no GUID can be
// made or the macro file cannot be written.
bool addCarriedMacros(std::span<ProfileSettings> profiles, const std::set<MacroKey>& needed,
                      const CarriedMacros& carried, macro::MacroStore& store, std::u16string_view groupName);

}  // namespace qel::keyboard
