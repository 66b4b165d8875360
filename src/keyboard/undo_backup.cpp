/*
 * Keeps, for each operation kind, a folder of numbered copies of the files about to be
 * overwritten, plus a JSON list, and puts them back on demand. keepBackup reads every file first,
 * then drops the old list, writes the copies, and writes the new list last. hasBackup only tests
 * for the list, so its presence is what marks a complete backup. restoreBackup reads the list and
 * all copies before writing any original, then deletes the whole folder. A file absent at backup
 * time is listed as not existing, and restoring removes it again.
 */
#include "keyboard/undo_backup.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/json_read.h"

namespace qel::keyboard {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kListFile = "files.json";
// Larger than any configuration or settings file the operations overwrite.
constexpr std::size_t kMaxBackedUpBytes = 64u * 1024u * 1024u;

// For example, UndoKind::Reset gives deviceFolder/Config/Undo/reset.
fs::path backupFolder(const fs::path& deviceFolder, UndoKind kind) {
  return deviceFolder / "Config" / "Undo" / std::string(undoKindName(kind));
}

// One file: its full path, and its bytes or nullopt when it did not exist.
struct Entry {
  fs::path original;
  std::optional<std::string> bytes;
};

}  // namespace

std::string_view undoKindName(UndoKind kind) {
  switch (kind) {
    case UndoKind::Import:
      return "import";
    case UndoKind::Reset:
      return "reset";
    case UndoKind::Matrix:
      return "matrix";
  }
  // Reached only for a value outside the three enumerators.
  return "other";
}

bool keepBackup(const fs::path& deviceFolder, UndoKind kind, std::span<const fs::path> files) {
  std::vector<Entry> entries;
  for (const auto& file : files) {
    Entry entry{file, std::nullopt};
    std::error_code error;
    // A file whose existence cannot be checked counts as missing, because the error_code overload
    // then returns false.
    if (fs::exists(file, error)) {
      // Any read failure returns before the backup folder is touched, so the previous backup of
      // this kind stays usable.
      entry.bytes = readFile(file, kMaxBackedUpBytes);
      if (!entry.bytes) {
        debugLog("undo backup: cannot read " + file.string());
        return false;
      }
    }
    entries.push_back(std::move(entry));
  }
  const auto folder = backupFolder(deviceFolder, kind);
  std::error_code error;
  // The old list goes first: from here on no half-replaced backup is offered.
  fs::remove(folder / std::string(kListFile), error);
  fs::create_directories(folder, error);
  nlohmann::json list = nlohmann::json::array();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Copies are named by their index in the list: the second file goes to folder/1.
    const auto copy = folder / std::to_string(i);
    std::string reason;
    // A missing original gets no copy, only its list entry with existed false.
    if (entries[i].bytes && !writeFileAtomically(copy, *entries[i].bytes, &reason)) {
      debugLog("undo backup: cannot write " + copy.string() + ": " + reason);
      return false;
    }
    // Paths are stored relative to the device folder with forward slashes; restoreBackup joins
    // them back onto the device folder it is given.
    list.push_back({{"file", entries[i].original.lexically_relative(deviceFolder).generic_string()},
                    {"existed", entries[i].bytes.has_value()}});
  }
  std::string reason;
  if (!writeFileAtomically(folder / std::string(kListFile), list.dump(4), &reason)) {
    debugLog("undo backup: cannot write the list in " + folder.string() + ": " + reason);
    return false;
  }
  return true;
}

bool hasBackup(const fs::path& deviceFolder, UndoKind kind) {
  std::error_code error;
  return fs::exists(backupFolder(deviceFolder, kind) / std::string(kListFile), error);
}

bool restoreBackup(const fs::path& deviceFolder, UndoKind kind) {
  const auto folder = backupFolder(deviceFolder, kind);
  std::string reason;
  const auto list = readJsonFile(folder / std::string(kListFile), &reason);
  if (!list || !list->is_array()) {
    debugLog("undo backup: no usable list in " + folder.string() + ": " + reason);
    return false;
  }
  // Everything is read before anything is written, so a damaged backup changes nothing.
  std::vector<Entry> entries;
  // Each entry must be an object with a string "file" and a boolean "existed"; any other shape
  // stops the restore before anything is written.
  for (std::size_t i = 0; i < list->size(); ++i) {
    const auto& item = (*list)[i];
    if (!item.is_object() || !item.contains("file") || !item["file"].is_string() || !item.contains("existed") ||
        !item["existed"].is_boolean()) {
      debugLog("undo backup: entry " + std::to_string(i) + " of " + folder.string() + " is damaged");
      return false;
    }
    Entry entry{(deviceFolder / item["file"].get<std::string>()).lexically_normal(), std::nullopt};
    if (item["existed"].get<bool>()) {
      entry.bytes = readFile(folder / std::to_string(i), kMaxBackedUpBytes);
      if (!entry.bytes) {
        debugLog("undo backup: the copy of " + entry.original.string() + " is missing");
        return false;
      }
    }
    entries.push_back(std::move(entry));
  }
  for (const auto& entry : entries) {
    std::error_code error;
    // An entry that did not exist is removed; a file already gone is not an error, because remove
    // with an error_code then reports none.
    const bool ok = entry.bytes ? writeFileAtomically(entry.original, *entry.bytes, &reason)
                                : (fs::remove(entry.original, error), !error);
    // A failure midway leaves the earlier files restored and the backup folder in place, so the
    // undo can be tried again.
    if (!ok) {
      debugLog("undo backup: cannot restore " + entry.original.string() + ": " + reason);
      return false;
    }
  }
  std::error_code error;
  // Errors while removing the folder are ignored and do not change the result.
  fs::remove_all(folder, error);
  return true;
}

}  // namespace qel::keyboard
