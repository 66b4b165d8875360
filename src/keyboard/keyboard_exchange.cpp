#include "keyboard/keyboard_exchange.h"

#include <set>
#include <string>

#include "macro/macro_store.h"

namespace qel::keyboard {
namespace {

void collect(std::set<std::pair<std::string, std::string>>& used, int code, const MacroRef& macro) {
  if (code >= static_cast<int>(kFirstUserMacroCode) && !macro.empty()) used.emplace(macro.groupId, macro.macroId);
}

}  // namespace

Json usedMacroGroups(std::span<const ProfileSettings> profiles, const macro::MacroStore* store) {
  Json groups = Json::array();
  if (!store) return groups;
  std::set<std::pair<std::string, std::string>> used;
  for (const auto& profile : profiles) {
    for (const auto& [name, record] : profile.keys) {
      collect(used, record.normalCode, record.normalMacro);
      collect(used, record.fnCode, record.fnMacro);
    }
  }
  for (std::size_t g = 0; g < store->groups().size(); ++g) {
    const auto& group = store->groups()[g];
    auto object = store->groupObject(g);
    if (!object || !object->is_object()) continue;
    const auto macros = object->find("MacroInfo");
    if (macros == object->end() || !macros->is_array()) continue;
    Json kept = Json::array();
    for (const auto& macro : *macros) {
      const auto id = macro.is_object() ? macro.find("MacroGuid") : macro.end();
      if (id != macro.end() && id->is_string() && used.contains({group.guid, id->get<std::string>()})) {
        kept.push_back(macro);
      }
    }
    if (kept.empty()) continue;
    (*object)["MacroInfo"] = std::move(kept);
    groups.push_back(std::move(*object));
  }
  return groups;
}

Json exportAllDocument(const KeyboardModel& model, const macro::MacroStore* store) {
  Json document = allProfilesDocument(model.working, model.version, model.currentProfile);
  document["SingleProfile"] = 0;
  document["MacroGrpInfo"] = usedMacroGroups(model.working, store);
  return document;
}

Json exportCurrentDocument(const KeyboardModel& model, const macro::MacroStore* store) {
  Json document = oneProfileDocument(model.current(), model.currentProfile);
  document["MacroGrpInfo"] = usedMacroGroups(std::span(&model.current(), 1), store);
  return document;
}

std::optional<ImportedConfig> readImportFile(const std::filesystem::path& file, const KeyboardModel& model,
                                             ConfigProblems& problems) {
  const auto document = loadConfigDocument(file, problems);
  if (!document) return std::nullopt;
  ImportedConfig imported;
  imported.singleProfile = isSingleProfileDocument(*document);
  if (imported.singleProfile) {
    const int p = validProfile(model.currentProfile);
    imported.profiles.push_back(newProfileSettings(model.matrix, model.extKeys, p));
    readOneProfile(*document, imported.profiles[0], p, problems);
  } else {
    for (int p = 0; p < kOnboardSlots; ++p)
      imported.profiles.push_back(newProfileSettings(model.matrix, model.extKeys, p));
    ConfigHeader header;
    readAllProfiles(*document, imported.profiles, header, problems);
  }
  if (!problems.empty()) return std::nullopt;
  return imported;
}

}  // namespace qel::keyboard
