#include "app/user_data.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/debug_log.h"
#include "platform/environment.h"
#include "platform/file_io.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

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

bool fillUserResourceTree(const fs::path& factoryRes, const fs::path& userRes) {
  std::error_code error;
  fs::create_directories(userRes, error);
  if (error) {
    debugLog("user data: cannot create " + userRes.string() + ": " + error.message());
    return false;
  }
  bool complete = true;
  fs::recursive_directory_iterator it(factoryRes, fs::directory_options::none, error);
  if (error) {
    debugLog("user data: cannot list " + factoryRes.string() + ": " + error.message());
    return false;
  }
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const fs::path target = userRes / fs::relative(it->path(), factoryRes, error);
    if (error) break;
    if (it->is_directory(error)) {
      fs::create_directories(target, error);
    } else if (it->is_regular_file(error) && !fs::exists(fs::symlink_status(target, error))) {
      std::string reason;
      if (!copyFileAtomically(it->path(), target, &reason)) {
        debugLog("user data: cannot copy " + it->path().string() + ": " + reason);
        complete = false;
      }
    }
    if (error) {
      debugLog("user data: " + target.string() + ": " + error.message());
      complete = false;
      error.clear();
    }
  }
  if (error) {
    debugLog("user data: cannot walk " + factoryRes.string() + ": " + error.message());
    return false;
  }
  return complete;
}

WorkingFolder resolveWorkingFolder(const fs::path& programFolder, std::string_view name,
                                   const std::function<bool(const fs::path&)>& writable) {
  if (writable(programFolder)) return {programFolder, false};
  const auto userFolder = userDataFolder(name);
  if (!userFolder) {
    debugLog("user data: no user data folder for \"" + std::string(name) + "\"; using " + programFolder.string());
    return {programFolder, false};
  }
  const bool filled = fillUserResourceTree(programFolder / "res", *userFolder / "res");
  std::error_code error;
  if (!filled && !fs::is_regular_file(*userFolder / "res" / "Set.ini", error)) {
    debugLog("user data: the copy in " + userFolder->string() + " is unusable; using " + programFolder.string());
    return {programFolder, false};
  }
  return {*userFolder, true};
}

}  // namespace qel
