/*
 * Turns an import file's MacroGrpInfo into maps of macro objects and stripped group objects, finds
 * which of them the imported profiles' macro keys need because the store lacks them, and copies
 * those into the store as one new group. macrosToAdd and addCarriedMacros both read the maps from
 * readCarriedMacros; addCarriedMacros saves and reloads the store before rebinding keys, so keys
 * change only once the macro file is written.
 */
#include "keyboard/import_macros.h"

#include <vector>

#include "knowledge/key_codes.h"
#include "macro/macro_group_file.h"
#include "macro/macro_guid.h"
#include "macro/macro_json.h"
#include "macro/macro_store.h"
#include "macro/macro_transfer.h"
#include "platform/debug_log.h"

namespace qel::keyboard {
namespace {

// Other codes from 700 up are no function the keyboard knows; the range check refuses them.
bool playsMacro(int code) { return code == static_cast<int>(kFirstUserMacroCode); }

// Absent or non-string members read as an empty string, which callers treat as missing.
std::string stringMember(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Calls visit(layerMember, buttonName, code, macro) for every key that plays a macro.
template <typename Keys, typename Visit>
void forEachMacroKey(Keys& keys, Visit&& visit) {
  // The normal layer of each key is visited before its Fn layer; with a const map the visitor gets
  // const references, with a mutable one it may edit the reference.
  for (auto& [name, record] : keys) {
    if (playsMacro(record.normalCode)) visit("KBKeyMacro", name, record.normalMacro);
    if (playsMacro(record.fnCode)) visit("FnKeyMacro", name, record.fnMacro);
  }
}

}  // namespace

CarriedMacros readCarriedMacros(const Json& document, ConfigProblems& problems) {
  CarriedMacros carried;
  const auto info = document.find("MacroGrpInfo");
  if (info == document.end()) return carried;
  if (!info->is_array()) {
    problems.push_back("MacroGrpInfo: expected an array, found " + std::string(info->type_name()));
    return carried;
  }
  for (std::size_t g = 0; g < info->size(); ++g) {
    const std::string where = "MacroGrpInfo[" + std::to_string(g) + "]";
    // A copy, so MacroInfo can be erased below without touching the document.
    Json group = (*info)[g];
    if (!group.is_object()) {
      problems.push_back(where + ": expected an object, found " + std::string(group.type_name()));
      continue;
    }
    macro::ReadProblems read;
    macro::readGroup(group, where, read);
    // readGroup's problems are only noted; the group is still kept when its GUID is present.
    problems.insert(problems.end(), read.begin(), read.end());
    const std::string groupId = stringMember(group, "GrpGuid");
    if (groupId.empty()) {
      problems.push_back(where + ".GrpGuid: missing");
      continue;
    }
    if (const auto macros = group.find("MacroInfo"); macros != group.end() && macros->is_array()) {
      for (const auto& object : *macros) {
        const std::string macroId = object.is_object() ? stringMember(object, "MacroGuid") : std::string();
        // Entries without a string MacroGuid are dropped silently; for a repeated key the first
        // object stays, as emplace does not overwrite.
        if (!macroId.empty()) carried.macros.emplace(MacroKey{groupId, macroId}, object);
      }
    }
    group.erase("MacroInfo");
    carried.groups.emplace(groupId, std::move(group));
  }
  return carried;
}

std::set<MacroKey> macrosToAdd(std::span<const ImportedProfileRef> profiles, const CarriedMacros& carried,
                               const macro::MacroStore* store, ConfigProblems& problems) {
  std::set<MacroKey> needed;
  for (const auto& profile : profiles) {
    forEachMacroKey(profile.settings->keys, [&](const char* member, const std::string& name, const MacroRef& ref) {
      const MacroKey key{ref.groupId, ref.macroId};
      // A macro the store has needs nothing; with no store every key must be found among the
      // carried macros.
      if (store && store->macro(ref.groupId, ref.macroId)) return;
      if (!ref.empty() && carried.macros.contains(key)) {
        needed.insert(key);
        return;
      }
      problems.push_back(std::string(member) + "." + name + profile.element + ": macro " + ref.groupId + "/" +
                         ref.macroId + " is neither in the file nor among the macros");
    });
  }
  return needed;
}

bool addCarriedMacros(std::span<ProfileSettings> profiles, const std::set<MacroKey>& needed,
                      const CarriedMacros& carried, macro::MacroStore& store, std::u16string_view groupName) {
  // With nothing needed no group is made, the file is not saved and no key is rebound.
  if (needed.empty()) return true;
  const auto groupId = macro::NewGuid();
  if (!groupId) {
    debugLog("keyboard import: no GUID for the imported macros' group");
    return false;
  }
  std::map<MacroKey, std::string> newIds;
  Json macros = Json::array();
  for (const auto& key : needed) {
    const auto macroId = macro::NewGuid();
    if (!macroId) {
      debugLog("keyboard import: no GUID for an imported macro");
      return false;
    }
    // When needed came from macrosToAdd each key is in carried.macros, so at finds it.
    Json object = carried.macros.at(key);
    object["MacroGuid"] = *macroId;
    macros.push_back(std::move(object));
    newIds.emplace(key, *macroId);
  }
  // The new group takes the other members of the carried group holding the first needed macro in
  // key order, or starts empty.
  const auto base = carried.groups.find(needed.begin()->first);
  Json group = base != carried.groups.end() ? base->second : Json::object();
  group["GrpName"] = macro::nameToJson(store.UniqueGroupName(groupName));
  group["GrpGuid"] = *groupId;
  group["bEncrypt"] = 0;
  if (!group.contains("ForbidView")) group["ForbidView"] = 0;
  group["MacroInfo"] = std::move(macros);
  store.insertGroupObjects(store.groups().size(), {macro::exportForm(std::move(group))});
  if (!store.SaveFile()) {
    debugLog("keyboard import: the macro file could not be written");
    // The store is loaded again before returning false, and no key has been rebound yet.
    store.Load();
    return false;
  }
  store.Load();

  for (auto& profile : profiles) {
    // Slots already held by keys that keep their macro; the new ones are drawn around them.
    std::vector<macro::MacroSlotUse> uses;
    forEachMacroKey(profile.keys, [&](const char*, const std::string&, const MacroRef& ref) {
      if (!newIds.contains({ref.groupId, ref.macroId})) uses.push_back({ref.groupId, ref.macroId, ref.memoryId});
    });
    forEachMacroKey(profile.keys, [&](const char*, const std::string& name, MacroRef& ref) {
      const auto found = newIds.find({ref.groupId, ref.macroId});
      if (found == newIds.end()) return;
      ref.groupId = *groupId;
      ref.macroId = found->second;
      const auto slot = macro::assignMacroSlot(uses, ref.groupId, ref.macroId);
      if (!slot) {
        // Such a key keeps its new GUIDs with its old memory id, and the function still returns
        // true.
        debugLog("keyboard import: no macro slot left for " + name);
        return;
      }
      ref.memoryId = *slot;
      uses.push_back({ref.groupId, ref.macroId, ref.memoryId});
    });
  }
  return true;
}

}  // namespace qel::keyboard
