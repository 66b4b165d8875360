#pragma once
// All macros of the program: the parsed macro file (the authority for what is
// written to disk), the group records built from it, and the working copy of the
// macro being edited. Every change updates the records and the tree together and
// ends in a write of the whole file, so the file holds the result of the last change.
//
// A macro file that exists but cannot be read in full (not JSON, or members of the
// wrong type) is copied aside under a dated name before anything is written over it,
// and notice() tells the page once.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "macro/macro_json.h"
#include "macro/macro_record.h"

namespace qel::macro {

// The language text the page shows when the macro file was unreadable and kept aside.
inline constexpr std::string_view kFileKeptAsideMessage = "MacroFileKeptAside";

struct LoadResult {
  bool fileRead = false;              // the file was opened and parsed as JSON
  std::vector<std::string> problems;  // what could not be read; empty when all was
  std::filesystem::path keptAside;    // the dated copy of the unreadable file, if made
};

// What the page tells the user once after a load met an unreadable macro file.
struct MacroFileNotice {
  std::string messageId{kFileKeptAsideMessage};
  std::filesystem::path keptAside;  // empty when the copy could not be made (then nothing is written)
  std::string reason;               // the first problem, for the debug output and details
};

class MacroStore {
 public:
  // instanceFolder holds "res/"; the macro file is res/MacroDock/MacroData/macroConfig.json below it.
  explicit MacroStore(std::filesystem::path instanceFolder);

  // (Re)builds the records from the file. A file that does not exist leaves the tree
  // as it was. Never writes the macro file.
  LoadResult Load();
  // Writes the whole tree (sorted keys, indentation 4), replacing the file atomically.
  bool SaveFile();
  // Copies the working copy's name, GUID, hidden flag and event block into the macro
  // object at (group, macro) of the tree, then SaveFile(). Bindings in the tree stay.
  bool WriteMacro(std::size_t group, std::size_t macro);
  // Rewrites every group and macro object of the tree from the records (bindings
  // included), then SaveFile(). Called after the apply steps updated bindings.
  bool SyncAll();
  // Restores the factory file (keeping the current one as "macroConfig.json.bak") and
  // reloads. Without a factory file the tree is kept in the backup and the groups are
  // removed. Fails, changing nothing, when the backup cannot be written.
  bool ResetAll();

  // The naming rule; except leaves one entry out (the one being renamed).
  std::u16string UniqueGroupName(std::u16string_view base, std::optional<std::size_t> except = {}) const;
  std::u16string UniqueMacroName(std::size_t group, std::u16string_view base,
                                 std::optional<std::size_t> except = {}) const;

  const std::vector<MacroGroup>& groups() const { return groups_; }
  const Json& tree() const { return tree_; }
  MacroRecord& workingCopy() { return working_; }
  const MacroRecord& workingCopy() const { return working_; }

  // Look-up by the GUIDs a key binding stores.
  std::optional<std::size_t> findGroup(std::string_view groupGuid) const;
  std::optional<MacroLocation> findMacro(std::string_view groupGuid, std::string_view macroGuid) const;
  const MacroRecord* macro(std::string_view groupGuid, std::string_view macroGuid) const;
  // For the apply steps, which update a macro's bindings and then call SyncAll().
  MacroRecord* mutableMacro(std::string_view groupGuid, std::string_view macroGuid);

  // --- Changes that keep records and tree in step; none of them writes the file. ---
  bool insertGroup(std::size_t index, MacroGroup group);
  bool removeGroup(std::size_t index);
  bool renameGroup(std::size_t index, std::u16string name);
  bool insertMacro(std::size_t group, std::size_t index, MacroRecord record);
  bool removeMacro(std::size_t group, std::size_t index);
  // The stored record's name and "MacroName" in the tree.
  bool renameMacro(std::size_t group, std::size_t index, std::u16string name);
  // The working copy becomes the record at (group, macro), then WriteMacro().
  bool storeWorkingCopy(std::size_t group, std::size_t macro);
  // Puts group objects into the tree only (an import, followed by SaveFile and Load).
  bool insertGroupObjects(std::size_t index, std::vector<Json> objects);
  // A copy of a group object of the tree (an export).
  std::optional<Json> groupObject(std::size_t index) const;

  // Set by Load when the file was unreadable; cleared by taking it.
  std::optional<MacroFileNotice> takeNotice();
  const std::optional<MacroFileNotice>& notice() const { return notice_; }

  const std::filesystem::path& macroFile() const { return macroFile_; }
  std::filesystem::path backupFile() const;
  std::filesystem::path factoryFile() const;

 private:
  Json* groupArray();
  Json* macroObject(std::size_t group, std::size_t macro);
  void rebuildRecords(ReadProblems& problems);
  void normaliseTree();
  void syncTree();
  bool keepAside();

  std::filesystem::path folder_;
  std::filesystem::path macroFile_;
  Json tree_ = Json::object();
  std::vector<MacroGroup> groups_;
  MacroRecord working_;
  std::optional<MacroFileNotice> notice_;
  // An unreadable file still waits to be copied aside; the file is not written until it is.
  bool keepAsidePending_ = false;
  std::size_t lastFileSize_ = 0;  // reserves the next dump
};

}  // namespace qel::macro
