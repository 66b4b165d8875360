/*
 * Picks the folder whose resource tree the program works on. That is the program folder when the
 * writable check passes; otherwise it is a per-user folder under XDG_DATA_HOME or HOME, brought up
 * to date from the install. Each fallback logs and returns the program folder rather than failing.
 */
#include "app/user_data.h"

#include <unistd.h>

#include <string>
#include <system_error>

#include "app/user_resource_copy.h"
#include "platform/debug_log.h"
#include "platform/environment.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Rejects names that would escape or collapse the data folder: empty, ".", "..", or anything
// holding a slash or NUL.
bool plainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<fs::path> userDataFolder(std::string_view name) {
  if (!plainName(name)) return std::nullopt;
  if (auto data = absolutePathFromEnvironment("XDG_DATA_HOME")) return *data / name;
  if (auto home = absolutePathFromEnvironment("HOME")) return *home / ".local" / "share" / name;
  return std::nullopt;
}

bool resourceTreeWritable(const fs::path& programFolder) {
  const fs::path res = programFolder / "res";
  return ::access(res.c_str(), W_OK) == 0 && ::access((res / "Set.ini").c_str(), W_OK) == 0;
}

WorkingFolder resolveWorkingFolder(const fs::path& programFolder, std::string_view name,
                                   const std::function<bool(const fs::path&)>& writable) {
  if (writable(programFolder)) return {programFolder, false};
  const auto userFolder = userDataFolder(name);
  if (!userFolder) {
    debugLog("user data: no user data folder for \"" + std::string(name) + "\"; using " + programFolder.string());
    return {programFolder, false};
  }
  const bool filled = updateUserResourceTree(programFolder / "res", *userFolder / "res").complete;
  std::error_code error;
  // An incomplete update still counts as usable when the copy holds Set.ini as a regular file, for
  // example when one file failed to copy on a later start.
  if (!filled && !fs::is_regular_file(*userFolder / "res" / "Set.ini", error)) {
    debugLog("user data: the copy in " + userFolder->string() + " is unusable; using " + programFolder.string());
    return {programFolder, false};
  }
  return {*userFolder, true};
}

}  // namespace qel
