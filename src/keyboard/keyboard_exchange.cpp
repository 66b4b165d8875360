/*
 * Builds export documents from the keyboard model and turns an import file into an ImportedConfig
 * without touching the model. Exports reuse the all-profiles or one-profile writers and add
 * "MacroGrpInfo", the store's macro groups cut down to the macros that keys play. An import is
 * checked in stages: parse, required sections, shape against this keyboard, reading onto copies of
 * the working profiles, carried macros and macros to add, then value ranges. Each stage returns
 * nullopt once the shared problem list is non-empty, so later stages only see input the earlier
 * ones accepted.
 */
#include "keyboard/keyboard_exchange.h"

#include <algorithm>
#include <set>
#include <string>
#include <system_error>

#include "keyboard/config_files.h"
#include "keyboard/keyboard_ranges.h"
#include "macro/macro_store.h"
#include "platform/json_read.h"
#include "platform/text.h"

namespace qel::keyboard {
namespace {

// Only codes at or above kFirstUserMacroCode play a user macro, so a leftover binding on an
// ordinary key does not pull its macro into an export.
void collect(std::set<std::pair<std::string, std::string>>& used, int code, const MacroRef& macro) {
  if (code >= static_cast<int>(kFirstUserMacroCode) && !macro.empty()) used.emplace(macro.groupId, macro.macroId);
}

// A one-profile file is matched against the target profile only, with scroll names mapped to that
// profile. An all-profiles name counts if any profile has it.
bool knownButton(const KeyboardModel& model, const std::string& name, bool singleProfile, int target) {
  if (singleProfile) {
    const auto control = scrollControlOf(name);
    return model.working[target].keys.contains(control ? scrollControlName(*control, target) : name);
  }
  for (const auto& profile : model.working) {
    if (profile.keys.contains(name)) return true;
  }
  return false;
}

// What the readers would take silently: keys of another keyboard, arrays too short to
// carry a profile, a mode list short of the fourteen modes.
void checkShape(const Json& config, const KeyboardModel& model, bool singleProfile, int target,
                std::size_t& profilesInFile, ConfigProblems& problems) {
  for (const char* section : {"KBKey", "FnKey", "KBKeyMacro", "FnKeyMacro"}) {
    const auto keys = config.find(section);
    if (keys == config.end() || !keys->is_object()) continue;
    for (const auto& [name, values] : keys->items()) {
      const std::string where = "KBconfig." + std::string(section) + "." + name;
      if (!knownButton(model, name, singleProfile, target)) {
        problems.push_back(where + ": this keyboard has no such key");
        continue;
      }
      // Array lengths matter only in the all-profiles form. The longest array across all sections
      // sets how many profiles the file carries.
      if (singleProfile || !values.is_array()) continue;
      if (values.empty()) problems.push_back(where + ": an empty array carries no profile");
      profilesInFile = std::max(profilesInFile, values.size());
    }
  }
  const auto led = config.find("KBled");
  if (led == config.end() || !led->is_array()) return;
  const auto checkModes = [&](const Json& modes, const std::string& where) {
    // A list of other than kModeCount modes is an error here, whereas the readers would ignore
    // extra modes or leave missing ones unchanged.
    if (modes.is_array() && modes.size() != static_cast<std::size_t>(kModeCount)) {
      problems.push_back(where + ": " + std::to_string(modes.size()) + " lighting modes, expected " +
                         std::to_string(kModeCount));
    }
  };
  if (singleProfile) {
    checkModes(*led, "KBconfig.KBled");
    return;
  }
  if (led->empty()) problems.push_back("KBconfig.KBled: an empty array carries no profile");
  for (std::size_t p = 0; p < led->size(); ++p) checkModes((*led)[p], "KBconfig.KBled[" + std::to_string(p) + "]");
  profilesInFile = std::max(profilesInFile, led->size());
}

void checkRanges(const ImportedConfig& imported, const KeyboardModel& model, const macro::MacroStore* store,
                 ConfigProblems& problems) {
  // A macro the file carries counts as present: it is added before any key plays it.
  static const macro::MacroData carriedMacro{};
  // The store is consulted first. A macro found only among the file's carried macros gets the
  // shared empty MacroData.
  const auto lookup = [&](std::string_view group, std::string_view macro) -> const macro::MacroData* {
    if (const auto* record = store ? store->macro(group, macro) : nullptr) return &record->data;
    return imported.carried.macros.contains({std::string(group), std::string(macro)}) ? &carriedMacro : nullptr;
  };
  const auto limits = profileLimits(model, lookup);
  for (std::size_t i = 0; i < imported.profiles.size(); ++i) {
    // One-profile files are checked against kOneProfileForm; otherwise the onboard index chooses
    // the form.
    const auto found = findOutOfRange(imported.profiles[i], limits,
                                      imported.singleProfile ? kOneProfileForm : imported.onboardProfiles[i]);
    problems.insert(problems.end(), found.begin(), found.end());
  }
}

}  // namespace

Json usedMacroGroups(std::span<const ProfileSettings> profiles, const macro::MacroStore* store) {
  Json groups = Json::array();
  // Without a store no group can be named, so the export carries an empty array.
  if (!store) return groups;
  std::set<std::pair<std::string, std::string>> used;
  for (const auto& profile : profiles) {
    for (const auto& [name, record] : profile.keys) {
      collect(used, record.normalCode, record.normalMacro);
      collect(used, record.fnCode, record.fnMacro);
    }
  }
  // Groups keep store order, and kept macros keep their order within the group. Matching uses the
  // group's guid and the entry's "MacroGuid"; a group with no used macro is left out.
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
  // allProfilesDocument writes no "SingleProfile", so the export marks its form here.
  document["SingleProfile"] = 0;
  document["MacroGrpInfo"] = usedMacroGroups(model.working, store);
  return document;
}

Json exportCurrentDocument(const KeyboardModel& model, const macro::MacroStore* store) {
  Json document = oneProfileDocument(model.current(), model.currentProfile);
  document["MacroGrpInfo"] = usedMacroGroups(std::span(&model.current(), 1), store);
  return document;
}

std::filesystem::path exchangeFileName(const std::filesystem::path& chosen) {
  std::error_code error;
  if (std::filesystem::is_directory(chosen, error)) return chosen;  // no file name to complete; the write fails
  const std::string name = chosen.filename().string();
  // Examples: "a.kb.config" is kept as is; "a.Config" becomes "a.KB.Config"; "a" becomes
  // "a.KB.Config".
  const bool suffixed =
      name.size() > kExchangeSuffix.size() &&
      equalsIgnoreCaseAscii(std::string_view(name).substr(name.size() - kExchangeSuffix.size()), kExchangeSuffix);
  if (suffixed) return chosen;
  // A save dialog may already have added the last part of the suffix.
  std::string stem = name;
  constexpr std::string_view kLastPart = ".Config";
  if (stem.size() > kLastPart.size() &&
      equalsIgnoreCaseAscii(std::string_view(stem).substr(stem.size() - kLastPart.size()), kLastPart)) {
    stem.resize(stem.size() - kLastPart.size());
  }
  return chosen.parent_path() / (stem + std::string(kExchangeSuffix));
}

std::optional<ImportedConfig> readImportFile(const std::filesystem::path& file, const KeyboardModel& model,
                                             const macro::MacroStore* store, ConfigProblems& problems) {
  std::string error;
  const auto document = readJsonFile(file, &error, kMaxConfigBytes);
  if (!document) {
    problems.push_back(error);
    return std::nullopt;
  }
  if (!document->is_object() || !document->contains("KBconfig") || !(*document)["KBconfig"].is_object()) {
    problems.push_back("KBconfig: missing, or not an object");
    return std::nullopt;
  }
  const Json& config = (*document)["KBconfig"];
  ImportedConfig imported;
  imported.singleProfile = isSingleProfileDocument(*document);
  // All missing required sections are listed before returning, together with any shape faults
  // found below.
  for (const auto& section : kRequiredSections) {
    if (config.contains(section)) {
      imported.sections.emplace_back(section);
    } else {
      problems.push_back("KBconfig." + std::string(section) + ": missing");
    }
  }
  // Every export writes the macro sections, most often empty: only bindings replace anything.
  for (const char* section : {"KBKeyMacro", "FnKeyMacro"}) {
    const auto found = config.find(section);
    if (found != config.end() && !found->empty()) imported.sections.emplace_back(section);
  }
  // The one-profile target is the model's current profile as passed through validProfile.
  const int target = validProfile(model.currentProfile);
  std::size_t profilesInFile = imported.singleProfile ? 1 : 0;
  checkShape(config, model, imported.singleProfile, target, profilesInFile, problems);
  // Shape faults end the import before any profile is read.
  if (!problems.empty()) return std::nullopt;

  if (imported.singleProfile) {
    imported.onboardProfiles.push_back(target);
    // The working profile is copied so that members the file lacks keep their current values.
    imported.profiles.push_back(model.working[target]);
    readOneProfile(*document, imported.profiles[0], target, problems);
  } else {
    // All working profiles are copied and read, but only the first profilesInFile, at most
    // kOnboardSlots, are kept. For example, arrays of length 2 import profiles 0 and 1 and leave
    // the rest untouched.
    auto profiles = model.working;
    ConfigHeader header;
    readAllProfiles(*document, profiles, header, problems);
    for (int p = 0; p < kOnboardSlots && p < static_cast<int>(profilesInFile); ++p) {
      imported.onboardProfiles.push_back(p);
      imported.profiles.push_back(std::move(profiles[p]));
    }
  }
  if (!problems.empty()) return std::nullopt;

  imported.carried = readCarriedMacros(*document, problems);
  std::vector<ImportedProfileRef> refs;
  // For macrosToAdd, each profile is labelled with its onboard index in brackets, or with an empty
  // label in the one-profile form.
  for (std::size_t i = 0; i < imported.profiles.size(); ++i) {
    refs.push_back({&imported.profiles[i],
                    imported.singleProfile ? std::string() : "[" + std::to_string(imported.onboardProfiles[i]) + "]"});
  }
  imported.macrosToAdd = macrosToAdd(refs, imported.carried, store, problems);
  if (!problems.empty()) return std::nullopt;
  // Ranges come last because their macro lookup relies on the carried macros read above.
  checkRanges(imported, model, store, problems);
  if (!problems.empty()) return std::nullopt;
  return imported;
}

}  // namespace qel::keyboard
