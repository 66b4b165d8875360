/*
 * Keeps the macro file as a parsed JSON tree, alongside a vector of group records built from it,
 * and keeps the two aligned index for index. Load reads and parses the file and rebuilds the
 * records. When anything is unreadable, Load marks the file for copying aside and trims the tree
 * to match the records. Edits change records and tree together. SaveFile dumps the tree, but
 * refuses while an unreadable file still waits to be copied aside. ResetAll writes a backup,
 * replaces the file or drops its groups, and reloads.
 */
#include "macro/macro_store.h"

#include <system_error>

#include "macro/macro_naming.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/json_read.h"
#include "platform/kept_aside.h"

namespace qel::macro {
namespace {

constexpr const char* kGroups = "MacroGrpInfo";
// Every macro keeps 500 event slots, so the file grows by about 110 KB per macro as
// written with indentation 4: a thousand macros are past the usual read limit.
constexpr std::size_t kMaxMacroFileBytes = 512u * 1024u * 1024u;
constexpr const char* kMacros = "MacroInfo";

// Comparing the index with an optional is false only when it holds that index, so nullopt keeps
// every name. The views point into items and must not outlive them.
std::vector<std::u16string_view> namesOf(const auto& items, std::optional<std::size_t> except) {
  std::vector<std::u16string_view> names;
  names.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != except) names.push_back(items[i].name);
  }
  return names;
}

// error must not be null; on a read failure it is filled here, and otherwise the result of the
// atomic write is returned.
bool copyMacroFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
  const auto data = readFile(from, kMaxMacroFileBytes);
  if (!data) {
    *error = "cannot read " + from.string();
    return false;
  }
  return writeFileAtomically(to, *data, error);
}

}  // namespace

MacroStore::MacroStore(std::filesystem::path instanceFolder)
    : folder_(std::move(instanceFolder)), macroFile_(folder_ / "res/MacroDock/MacroData/macroConfig.json") {}

std::filesystem::path MacroStore::backupFile() const {
  return folder_ / "res/MacroDock/MacroData/macroConfig.json.bak";
}

std::filesystem::path MacroStore::factoryFile() const {
  return folder_ / "res/MacroDock/MacroDataReset/macroConfigReset.json";
}

LoadResult MacroStore::Load() {
  LoadResult result;
  std::error_code ec;
  // exists is asked before reading so that a missing file (no problem, tree kept) can be told from
  // one that exists but fails to read; an error from exists counts as missing.
  const bool exists = std::filesystem::exists(macroFile_, ec);
  std::string unreadable;
  if (const auto text = readFile(macroFile_, kMaxMacroFileBytes)) {
    if (auto parsed = parseJson(*text, &unreadable)) {
      tree_ = std::move(*parsed);
      // The size is remembered only after a successful parse; a failed load keeps the previous
      // size as the dump reservation.
      lastFileSize_ = text->size();
      result.fileRead = true;
    }
  } else if (exists) {
    unreadable = "cannot be read";
  }

  ReadProblems problems;
  if (!unreadable.empty()) problems.push_back(macroFile_.string() + ": " + unreadable);
  // Records are rebuilt from whatever tree is held: the new one after a parse, otherwise the one
  // from before.
  rebuildRecords(problems);
  if (problems.empty()) {
    // A clean load cancels any pending copy, but leaves an earlier notice in place.
    keepAsidePending_ = false;
    return result;
  }

  for (const auto& problem : problems) debugLog("macro file: " + problem);
  if (exists) {
    // The records now hold only what could be read; keep the original before any
    // write can replace it, and tell the user.
    keepAsidePending_ = true;
    notice_ = MacroFileNotice{std::string(kFileKeptAsideMessage), {}, problems.front()};
    // If the copy fails, keepAsidePending_ stays true, so SaveFile keeps refusing and retries it,
    // and the notice's path stays empty.
    if (keepAside()) result.keptAside = notice_->keptAside;
  }
  // Trimming runs only after problems, after the copy has been requested, so the trimmed tree
  // never replaces the original before the original is kept.
  normaliseTree();
  result.problems = std::move(problems);
  return result;
}

void MacroStore::rebuildRecords(ReadProblems& problems) {
  groups_.clear();
  if (!tree_.is_object()) {
    problems.push_back(std::string("expected a JSON object, found ") + std::string(jsonTypeName(tree_)));
    return;
  }
  const auto it = tree_.find(kGroups);
  // A file without the groups member is not a problem: it simply has no groups.
  if (it == tree_.end()) return;
  if (!it->is_array()) {
    problems.push_back(std::string(kGroups) + ": expected an array, found " + std::string(jsonTypeName(*it)));
    return;
  }
  groups_.reserve(it->size());
  for (std::size_t g = 0; g < it->size(); ++g) {
    Json& object = (*it)[g];
    const std::string where = std::string(kGroups) + "[" + std::to_string(g) + "]";
    if (!object.is_object()) {
      problems.push_back(where + ": expected an object, found " + std::string(jsonTypeName(object)));
      // Skipped entries shift later records down by one against the tree; normaliseTree removes
      // them from the tree so the indices line up again.
      continue;
    }
    groups_.push_back(readGroup(object, where, problems));
  }
}

// After a load with problems: drop what did not become a record and rewrite the rest
// from the records, so that tree and records line up index for index again. Other
// keys of the objects stay; the original is in the kept-aside copy.
void MacroStore::normaliseTree() {
  if (!tree_.is_object()) tree_ = Json::object();
  const auto it = tree_.find(kGroups);
  if (it == tree_.end()) return;
  if (!it->is_array()) {
    *it = Json::array();
    return;
  }
  auto& groupObjects = it->get_ref<Json::array_t&>();
  std::erase_if(groupObjects, [](const Json& g) { return !g.is_object(); });
  for (auto& group : groupObjects) {
    const auto info = group.find(kMacros);
    if (info == group.end()) continue;
    if (!info->is_array()) {
      group.erase(info);
      continue;
    }
    std::erase_if(info->get_ref<Json::array_t&>(), [](const Json& m) { return !m.is_object(); });
  }
  // The kept objects are then rewritten from the records, in order.
  syncTree();
}

bool MacroStore::keepAside() {
  // Nothing pending counts as success. On success, the path goes into the notice only if it has
  // not already been taken by takeNotice.
  if (!keepAsidePending_) return true;
  std::string error;
  const auto target = qel::keepAside(macroFile_, &error);
  if (!target) {
    debugLog("macro file: cannot keep " + macroFile_.string() + " aside: " + error);
    return false;
  }
  debugLog("macro file: kept the unreadable file aside as " + target->string());
  keepAsidePending_ = false;
  if (notice_) notice_->keptAside = *target;
  return true;
}

bool MacroStore::SaveFile() {
  if (keepAsidePending_ && !keepAside()) {
    debugLog("macro file: not written, because the unreadable file could not be kept aside");
    return false;
  }
  // The previous size serves as a size hint for the dump. It is updated even when the write below
  // fails.
  const std::string text = dumpFile(tree_, lastFileSize_);
  lastFileSize_ = text.size();
  std::string error;
  if (!writeFileAtomically(macroFile_, text, &error)) {
    debugLog("macro file: " + error);
    return false;
  }
  return true;
}

Json* MacroStore::groupArray() {
  const auto it = tree_.find(kGroups);
  // Null when the groups member is missing or not an array. Every caller that needs an array
  // creates one first.
  return it != tree_.end() && it->is_array() ? &*it : nullptr;
}

Json* MacroStore::macroObject(std::size_t group, std::size_t macro) {
  Json* groups = groupArray();
  if (!groups || group >= groups->size() || !(*groups)[group].is_object()) return nullptr;
  const auto info = (*groups)[group].find(kMacros);
  if (info == (*groups)[group].end() || !info->is_array() || macro >= info->size()) return nullptr;
  Json& object = (*info)[macro];
  return object.is_object() ? &object : nullptr;
}

bool MacroStore::WriteMacro(std::size_t group, std::size_t macro) {
  Json* object = macroObject(group, macro);
  if (!object) {
    debugLog("WriteMacro: no macro object at group " + std::to_string(group) + ", macro " + std::to_string(macro));
    return false;
  }
  // The working copy is written, not the stored record; storeWorkingCopy makes them equal first.
  writeMacroKeys(*object, working_);
  return SaveFile();
}

void MacroStore::syncTree() {
  // With no records the tree is left exactly as it is, including any groups it still holds.
  if (groups_.empty()) return;
  if (!groupArray()) tree_[kGroups] = Json::array();
  Json& groups = *groupArray();
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    // The tree array is extended with empty objects to match the records but never shortened, so
    // tree entries beyond the records stay.
    if (g >= groups.size()) groups.push_back(Json::object());
    Json& object = groups[g];
    writeGroupKeys(object, groups_[g]);
    const auto& macros = groups_[g].macros;
    // No empty macro array is added to a group object that never had one.
    if (macros.empty() && !object.contains(kMacros)) continue;
    Json& info = object[kMacros];
    if (!info.is_array()) info = Json::array();
    for (std::size_t m = 0; m < macros.size(); ++m) {
      if (m >= info.size()) info.push_back(Json::object());
      writeMacroKeys(info[m], macros[m]);
      writeBindingKeys(info[m], macros[m]);
    }
  }
}

bool MacroStore::SyncAll() {
  syncTree();
  return SaveFile();
}

bool MacroStore::ResetAll() {
  std::error_code ec;
  std::string error;
  if (const auto factory = readFile(factoryFile(), kMaxMacroFileBytes)) {
    // The backup is made only if a current file exists, and its failure stops the reset before
    // anything is written.
    if (std::filesystem::exists(macroFile_, ec) && !copyMacroFile(macroFile_, backupFile(), &error)) {
      debugLog("ResetAll: cannot back up the macro file: " + error);
      return false;
    }
    if (!writeFileAtomically(macroFile_, *factory, &error)) {
      debugLog("ResetAll: cannot restore " + factoryFile().string() + ": " + error);
      return false;
    }
    // The factory copy replaced whatever was waiting to be kept aside; the backup holds it.
    keepAsidePending_ = false;
  } else {
    // This backup is the in-memory tree, not the file on disk; other top-level members survive the
    // erase below.
    if (!writeFileAtomically(backupFile(), dumpFile(tree_, lastFileSize_), &error)) {
      debugLog("ResetAll: cannot write the backup: " + error);
      return false;
    }
    tree_.erase(kGroups);
    // SaveFile can still fail here after the backup was written, for example while a copy aside is
    // pending.
    if (!SaveFile()) return false;
  }
  // The reload result is dropped; any problems it meets reach the page through the notice.
  Load();
  return true;
}

std::u16string MacroStore::UniqueGroupName(std::u16string_view base, std::optional<std::size_t> except) const {
  return uniqueName(namesOf(groups_, except), base);
}

std::u16string MacroStore::UniqueMacroName(std::size_t group, std::u16string_view base,
                                           std::optional<std::size_t> except) const {
  // An unknown group has no names to clash with, so the base comes back unchanged.
  if (group >= groups_.size()) return std::u16string(base);
  return uniqueName(namesOf(groups_[group].macros, except), base);
}

std::optional<std::size_t> MacroStore::findGroup(std::string_view groupGuid) const {
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    // The first group with that GUID wins; the search is linear.
    if (groups_[g].guid == groupGuid) return g;
  }
  return std::nullopt;
}

std::optional<MacroLocation> MacroStore::findMacro(std::string_view groupGuid, std::string_view macroGuid) const {
  const auto g = findGroup(groupGuid);
  if (!g) return std::nullopt;
  const auto& macros = groups_[*g].macros;
  for (std::size_t m = 0; m < macros.size(); ++m) {
    if (macros[m].guid == macroGuid) return MacroLocation{*g, m};
  }
  return std::nullopt;
}

const MacroRecord* MacroStore::macro(std::string_view groupGuid, std::string_view macroGuid) const {
  const auto at = findMacro(groupGuid, macroGuid);
  // The pointer goes into groups_ and is invalidated by any insert or remove of groups or macros.
  return at ? &groups_[at->group].macros[at->macro] : nullptr;
}

MacroRecord* MacroStore::mutableMacro(std::string_view groupGuid, std::string_view macroGuid) {
  const auto at = findMacro(groupGuid, macroGuid);
  return at ? &groups_[at->group].macros[at->macro] : nullptr;
}

bool MacroStore::insertGroup(std::size_t index, MacroGroup group) {
  // The index is clamped to the end and used for both the tree and the records, which relies on
  // the two being aligned.
  index = std::min(index, groups_.size());
  if (!groupArray()) tree_[kGroups] = Json::array();
  Json object = newGroupObject(group);
  if (!group.macros.empty()) {
    Json::array_t macros;
    for (const auto& record : group.macros) macros.push_back(newMacroObject(record));
    object[kMacros] = std::move(macros);
  }
  Json& groups = *groupArray();
  groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
  groups_.insert(groups_.begin() + static_cast<std::ptrdiff_t>(index), std::move(group));
  return true;
}

bool MacroStore::removeGroup(std::size_t index) {
  Json* groups = groupArray();
  // Both the records and the tree array must hold the index, or nothing changes.
  if (!groups || index >= groups_.size() || index >= groups->size()) return false;
  groups->erase(static_cast<Json::size_type>(index));
  groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

bool MacroStore::renameGroup(std::size_t index, std::u16string name) {
  Json* groups = groupArray();
  if (!groups || index >= groups_.size() || index >= groups->size()) return false;
  (*groups)[index]["GrpName"] = nameToJson(name);
  groups_[index].name = std::move(name);
  return true;
}

bool MacroStore::insertMacro(std::size_t group, std::size_t index, MacroRecord record) {
  Json* groups = groupArray();
  if (!groups || group >= groups_.size() || group >= groups->size()) return false;
  auto& macros = groups_[group].macros;
  index = std::min(index, macros.size());
  // A missing or non-array macro member is created or replaced by an empty array before the
  // insert.
  Json& info = (*groups)[group][kMacros];
  if (!info.is_array()) info = Json::array();
  info.insert(info.begin() + static_cast<std::ptrdiff_t>(index), newMacroObject(record));
  macros.insert(macros.begin() + static_cast<std::ptrdiff_t>(index), std::move(record));
  return true;
}

bool MacroStore::removeMacro(std::size_t group, std::size_t index) {
  // The tree must hold a macro object at the same position, so the erase below cannot miss.
  if (group >= groups_.size() || index >= groups_[group].macros.size() || !macroObject(group, index)) return false;
  (*groupArray())[group][kMacros].erase(static_cast<Json::size_type>(index));
  auto& macros = groups_[group].macros;
  macros.erase(macros.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

bool MacroStore::renameMacro(std::size_t group, std::size_t index, std::u16string name) {
  Json* object = macroObject(group, index);
  if (!object || group >= groups_.size() || index >= groups_[group].macros.size()) return false;
  (*object)["MacroName"] = nameToJson(name);
  groups_[group].macros[index].name = std::move(name);
  return true;
}

bool MacroStore::storeWorkingCopy(std::size_t group, std::size_t macro) {
  if (group >= groups_.size() || macro >= groups_[group].macros.size()) {
    debugLog("storeWorkingCopy: no macro at group " + std::to_string(group) + ", macro " + std::to_string(macro));
    return false;
  }
  MacroRecord& stored = groups_[group].macros[macro];
  // Bindings are changed by the apply steps on the stored record while the working
  // copy is open; an edit of the events must not bring back the old ones.
  working_.bindCount = stored.bindCount;
  working_.bindings = stored.bindings;
  stored = working_;
  return WriteMacro(group, macro);
}

bool MacroStore::insertGroupObjects(std::size_t index, std::vector<Json> objects) {
  if (!groupArray()) tree_[kGroups] = Json::array();
  Json& groups = *groupArray();
  index = std::min(index, groups.size());
  // Each object goes to the same index, so the objects end up reversed: {A, B} at index 0 gives B,
  // A. The records stay as they were until the next Load.
  for (auto& object : objects) groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
  return true;
}

std::optional<Json> MacroStore::groupObject(std::size_t index) const {
  const auto it = tree_.find(kGroups);
  if (it == tree_.end() || !it->is_array() || index >= it->size()) return std::nullopt;
  return (*it)[index];
}

std::optional<MacroFileNotice> MacroStore::takeNotice() {
  // A moved-from optional still holds a value, so it is reset explicitly to make the notice
  // one-shot.
  auto notice = std::move(notice_);
  notice_.reset();
  return notice;
}

}  // namespace qel::macro
