#include "app/user_resource_copy.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include "app/shipped_manifest.h"
#include "platform/debug_log.h"
#include "platform/file_hash.h"
#include "platform/file_notices.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

struct InstallFile {
  std::string name;  // below res/, generic form: the manifest's key
  fs::path path;
};

struct InstallListing {
  std::vector<std::string> folders;
  std::vector<InstallFile> files;
  std::string fingerprint;
};

std::string stampOf(const struct stat& status) {
  const auto nanoseconds = [](const timespec& time) {
    return std::to_string(time.tv_sec) + "." + std::to_string(time.tv_nsec);
  };
  return std::to_string(status.st_size) + ' ' + nanoseconds(status.st_mtim) + ' ' + nanoseconds(status.st_ctim) + ' ' +
         std::to_string(status.st_ino);
}

// Names, sizes, times and inodes of the install's files: installing a newer version
// changes them, and reading them costs a stat per file where digests read every byte.
// The change time and inode are there because package tools keep a file's build time
// as its modification time, and two builds may share it.
std::optional<InstallListing> listInstall(const fs::path& factoryRes) {
  InstallListing listing;
  std::string stamps;
  std::error_code error;
  fs::recursive_directory_iterator it(factoryRes, fs::directory_options::none, error);
  for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
    // The walk's paths start with factoryRes; fs::relative would resolve each one anew.
    const std::string name = it->path().lexically_relative(factoryRes).generic_string();
    if (it->is_directory(error)) {
      listing.folders.push_back(name);
      continue;
    }
    if (!it->is_regular_file(error) || isTemporaryFileName(it->path().filename().string())) continue;
    if (name == kShippedManifestName) continue;
    struct stat status {};
    if (::stat(it->path().c_str(), &status) != 0) {
      error = std::error_code(errno, std::generic_category());
      break;
    }
    stamps += name + '\0' + stampOf(status) + '\n';
    listing.files.push_back({name, it->path()});
  }
  if (error) {
    debugLog("user data: cannot list " + factoryRes.string() + ": " + error.message());
    return std::nullopt;
  }
  listing.fingerprint = sha256Hex(stamps);
  return listing;
}

// The manifest to start from. A damaged one is kept aside and counts as missing; when
// no copy of it could be kept, it must not be overwritten either.
ShippedManifest startingManifest(const fs::path& file, bool& found, bool& mayWrite) {
  auto read = readShippedManifest(file);
  found = read.state == ManifestState::read;
  mayWrite = true;
  if (read.state == ManifestState::damaged) mayWrite = !reportUnreadableFile(file, read.error).empty();
  return std::move(read.manifest);
}

class TreeUpdate {
 public:
  TreeUpdate(const fs::path& userRes, const ResourceFileCopier& copy, ShippedManifest& manifest,
             ResourceCopyOutcome& outcome)
      : userRes_(userRes), copy_(copy), manifest_(manifest), outcome_(outcome) {}

  void addMissing(const InstallFile& file) {
    const fs::path target = userRes_ / file.name;
    std::string reason;
    if (!copy_(file.path, target, &reason)) return fail("cannot copy " + file.path.string() + ": " + reason);
    // The digest of what landed in the copy, which is what a later start compares with.
    const auto digest = sha256OfFile(target, &reason);
    if (!digest) return fail(reason);
    manifest_.files[file.name] = *digest;
    ++outcome_.copied;
  }

  void update(const InstallFile& file) {
    const fs::path target = userRes_ / file.name;
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(target, error))) {
      debugLog("user data: kept " + target.string() + ": not a plain file");
      ++outcome_.kept;
      return;
    }
    std::string reason;
    const auto ours = sha256OfFile(target, &reason);
    const auto theirs = ours ? sha256OfFile(file.path, &reason) : std::nullopt;
    if (!ours || !theirs) return fail(reason);
    ++outcome_.compared;
    // Equal to the install's: shipped, whatever the manifest said. This also mends a
    // start that replaced the file but stopped before writing the manifest.
    if (*ours == *theirs) {
      manifest_.files[file.name] = *theirs;
      return;
    }
    const auto shipped = manifest_.files.find(file.name);
    if (shipped == manifest_.files.end() || shipped->second != *ours) {
      debugLog("user data: kept " + target.string() +
               (shipped == manifest_.files.end() ? ": not known as shipped" : ": changed by the user"));
      ++outcome_.kept;
      return;
    }
    if (!copy_(file.path, target, &reason)) return fail("cannot replace " + target.string() + ": " + reason);
    shipped->second = *theirs;
    ++outcome_.replaced;
  }

  bool complete() const { return complete_; }

 private:
  void fail(const std::string& why) {
    debugLog("user data: " + why);
    complete_ = false;
  }

  bool complete_ = true;
  const fs::path& userRes_;
  const ResourceFileCopier& copy_;
  ShippedManifest& manifest_;
  ResourceCopyOutcome& outcome_;
};

}  // namespace

ResourceCopyOutcome updateUserResourceTree(const fs::path& factoryRes, const fs::path& userRes,
                                           const ResourceFileCopier& copy) {
  ResourceCopyOutcome outcome;
  std::error_code error;
  fs::create_directories(userRes, error);
  if (error) {
    debugLog("user data: cannot create " + userRes.string() + ": " + error.message());
    return outcome;
  }
  const auto listing = listInstall(factoryRes);
  if (!listing) return outcome;

  const fs::path manifestFile = userRes / kShippedManifestName;
  bool found = false;
  bool mayWrite = true;
  ShippedManifest manifest = startingManifest(manifestFile, found, mayWrite);
  const bool installUnchanged = found && manifest.install == listing->fingerprint;

  TreeUpdate update(userRes, copy, manifest, outcome);
  bool complete = true;
  for (const auto& folder : listing->folders) {
    fs::create_directories(userRes / folder, error);
    if (error) {
      debugLog("user data: cannot create " + (userRes / folder).string() + ": " + error.message());
      complete = false;
      error.clear();
    }
  }
  for (const auto& file : listing->files) {
    std::error_code statusError;
    if (!fs::exists(fs::symlink_status(userRes / file.name, statusError))) {
      update.addMissing(file);
    } else if (!installUnchanged) {
      update.update(file);
    }
  }
  complete = complete && update.complete();
  outcome.complete = complete;
  if (installUnchanged && outcome.copied == 0 && complete) return outcome;

  // Recorded only after a run that left nothing to do, so a start that stopped half-way
  // is followed by a full one.
  manifest.install = complete ? listing->fingerprint : std::string();
  std::string reason;
  if (!mayWrite) {
    outcome.complete = false;
  } else if (!writeShippedManifest(manifestFile, manifest, &reason)) {
    debugLog("user data: cannot write " + manifestFile.string() + ": " + reason);
    outcome.complete = false;
  }
  return outcome;
}

}  // namespace qel
