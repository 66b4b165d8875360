/*
 * Gives macro store tests a scratch instance folder and builds macro file JSON through the same
 * writers the program uses, so tests can compare whole files. macroObject and groupObject produce
 * the objects, macroFile wraps the groups under "MacroGrpInfo", and StoreFixture reads and writes
 * the macro file at kMacroPath inside the temporary folder. filesWith lists the files in a folder
 * whose names contain a given fragment.
 */
#pragma once
// A macro store in a fresh instance folder, and builders for macro file content.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "macro/macro_json.h"
#include "macro/macro_store.h"
#include "support/temp_dir.h"

namespace qel::macro::test {

// Both paths are relative to the instance folder that StoreFixture owns.
inline constexpr std::string_view kMacroPath = "res/MacroDock/MacroData/macroConfig.json";
inline constexpr std::string_view kFactoryPath = "res/MacroDock/MacroDataReset/macroConfigReset.json";

// A macro object as the program writes it, with events given as (status, code, delay).
inline Json macroObject(std::string_view guid, std::u16string_view name, const std::vector<MacroEvent>& events = {}) {
  MacroRecord record;
  record.guid = std::string(guid);
  record.name = std::u16string(name);
  // The repeat count is fixed at 1, and num follows the event list, so event slots past the list
  // stay as default-constructed.
  record.data.macRpt = 1;
  record.data.num = static_cast<std::uint16_t>(events.size());
  for (std::size_t i = 0; i < events.size(); ++i) record.data.setEvent(i, events[i]);
  return newMacroObject(record);
}

inline Json groupObject(std::string_view guid, std::u16string_view name, std::vector<Json> macros = {}) {
  MacroGroup group;
  group.guid = std::string(guid);
  group.name = std::u16string(name);
  Json object = newGroupObject(group);
  // The "MacroInfo" key is set only when macros are given; otherwise the object stays as
  // newGroupObject wrote it.
  if (!macros.empty()) object["MacroInfo"] = std::move(macros);
  return object;
}

inline Json macroFile(std::vector<Json> groups) { return Json{{"MacroGrpInfo", std::move(groups)}}; }

// Every file below folder whose name contains fragment.
inline std::vector<std::filesystem::path> filesWith(const std::filesystem::path& folder, std::string_view fragment) {
  std::vector<std::filesystem::path> found;
  // A missing folder gives an empty list rather than a filesystem error from directory_iterator.
  if (!std::filesystem::exists(folder)) return found;
  // Only the folder's direct entries are scanned, and the match is a plain substring test on the
  // file name.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().find(fragment) != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

struct StoreFixture {
  qel::test::TempDir dir;
  // dir is declared before store, so the temporary folder exists when the store is constructed
  // from its path.
  MacroStore store{dir.path()};

  // Creates the folder ahead of any writeMacroFile call, so tests may write the file before the
  // store has made any folder.
  StoreFixture() { std::filesystem::create_directories(macroFolder()); }

  std::filesystem::path macroFolder() const { return dir / "res/MacroDock/MacroData"; }
  void writeMacroFile(std::string_view text) const { dir.write(kMacroPath, text); }
  // Dumped with an indent of 4 spaces, so text comparisons against macroFileText must use the same
  // layout.
  void writeMacroJson(const Json& json) const { dir.write(kMacroPath, json.dump(4)); }
  std::string macroFileText() const { return dir.read(kMacroPath); }
  Json macroFileJson() const { return Json::parse(macroFileText()); }
};

}  // namespace qel::macro::test
