#pragma once
// Running from a folder the user cannot write (a system-wide install): the program then
// works on a per-user copy of its "res/" tree in the user's data folder, made on first
// start. Later starts keep the user's files and only add files that a newer install
// brings and the copy lacks.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace qel {

// $XDG_DATA_HOME/<name>, or ~/.local/share/<name> when that variable is unset or not
// an absolute path; nullopt when neither helps or the name could leave the folder.
std::optional<std::filesystem::path> userDataFolder(std::string_view name);

// Whether the program may write its resource tree there: "res/" and "res/Set.ini".
bool resourceTreeWritable(const std::filesystem::path& programFolder);

// Copies every file of factoryRes that userRes lacks (creating folders); existing files
// are left as they are. False (with a debug line) when a file could not be copied; the
// files copied before stay, and the next start copies the rest.
bool fillUserResourceTree(const std::filesystem::path& factoryRes, const std::filesystem::path& userRes);

struct WorkingFolder {
  std::filesystem::path folder;  // holds the "res/" tree the program reads and writes
  bool userCopy = false;         // true when that is the per-user copy
};

// The folder the program works from: the program folder itself when its tree is
// writable, else the per-user copy below userDataFolder(name), brought up to date.
// When no copy can be made the program folder is used (reading still works).
WorkingFolder resolveWorkingFolder(
    const std::filesystem::path& programFolder, std::string_view name,
    const std::function<bool(const std::filesystem::path&)>& writable = resourceTreeWritable);

}  // namespace qel
