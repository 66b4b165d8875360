#pragma once
// Running from a folder the user cannot write (a system-wide install): the program then
// works on a per-user copy of its "res/" tree in the user's data folder, made on first
// start. Later starts bring it up to date with the install (user_resource_copy.h): the
// files the user changed or made stay theirs, the others follow a newer install.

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
