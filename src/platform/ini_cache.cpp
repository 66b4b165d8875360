/*
 * Keeps parsed profile files in one process-wide list, most recently used first, keyed by a
 * lexically normalised path and checked against a stat snapshot of the file. loadProfile stats the
 * file and sorts out missing, non-regular and oversized files. It then returns a kept parse while
 * the snapshot still matches, or else reads and parses the file afresh. A fresh parse is kept only
 * when a second stat agrees with the first and the file was last modified more than a tick before
 * the read. The list evicts its oldest entries by count and total size, and forgetProfile drops a
 * file's entry.
 */
#include "platform/ini_cache.h"

#include <sys/stat.h>

#include <chrono>
#include <list>
#include <mutex>
#include <string>

#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/ini_profile.h"

namespace qel::ini {
namespace {

namespace fs = std::filesystem;

// Enough for the settings, the language file and a device's descriptions at once,
// without keeping several files near the size cap alive.
constexpr std::size_t kMaxKeptFiles = 16;
// Counted from the sizes stat reported, not from the memory a parse takes. Each file is at most
// kMaxFileBytes, so two files at the cap fit and a third pushes the oldest out.
constexpr std::size_t kMaxKeptBytes = 2 * kMaxFileBytes;
// File times advance in ticks (up to two seconds on some file systems): a file written
// within the tick of the parse may be written again without its times moving.
constexpr auto kTimeTick = std::chrono::seconds(2);

// A stat snapshot. The change time is compared too, so a write that restores the modification time
// still makes the snapshot differ.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const Identity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

Identity identityOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

std::chrono::system_clock::time_point timeOf(const timespec& time) {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

struct Kept {
  std::string key;
  Identity identity;
  std::shared_ptr<const ProfileDocument> document;
};

class ProfileCache {
 public:
  // A kept entry whose snapshot no longer matches is erased at once, and its size is taken off
  // bytes_.
  std::shared_ptr<const ProfileDocument> find(const std::string& key, const Identity& identity) {
    std::lock_guard lock(mutex_);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->key != key) continue;
      if (!(it->identity == identity)) {
        bytes_ -= static_cast<std::size_t>(it->identity.size);
        kept_.erase(it);
        return nullptr;
      }
      kept_.splice(kept_.begin(), kept_, it);  // most recently used first
      return kept_.front().document;
    }
    return nullptr;
  }

  void keep(const std::string& key, const Identity& identity, std::shared_ptr<const ProfileDocument> document) {
    std::lock_guard lock(mutex_);
    // Erasing any older entry for the key first keeps one entry per file, so bytes_ does not count
    // the file twice.
    eraseLocked(key);
    kept_.push_front({key, identity, std::move(document)});
    bytes_ += static_cast<std::size_t>(identity.size);
    // The size > 1 test keeps the entry just added even when it alone passes the byte limit.
    while (kept_.size() > kMaxKeptFiles || (bytes_ > kMaxKeptBytes && kept_.size() > 1)) {
      bytes_ -= static_cast<std::size_t>(kept_.back().identity.size);
      kept_.pop_back();
    }
  }

  void forget(const std::string& key) {
    std::lock_guard lock(mutex_);
    eraseLocked(key);
  }

 private:
  void eraseLocked(const std::string& key) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->key != key) continue;
      bytes_ -= static_cast<std::size_t>(it->identity.size);
      kept_.erase(it);
      return;
    }
  }

  std::mutex mutex_;
  std::list<Kept> kept_;
  std::size_t bytes_ = 0;
};

ProfileCache& cache() {
  static ProfileCache instance;
  return instance;
}

// Only a lexical form: "a/./b.ini" and "a/b.ini" share an entry, but a relative and an absolute
// path to one file do not.
std::string keyOf(const fs::path& file) { return file.lexically_normal().string(); }

const std::shared_ptr<const ProfileDocument>& emptyDocument() {
  static const auto empty = std::make_shared<const ProfileDocument>();
  return empty;
}

}  // namespace

LoadedProfile loadProfile(const fs::path& file) {
  struct stat before {};
  if (::stat(file.c_str(), &before) != 0) {
    const int error = errno;
    std::error_code ec;
    const auto folder = file.parent_path();
    // Missing only when the name is absent from a folder that exists, or the path has no folder
    // part. A missing folder or any other stat error counts as Unavailable.
    if (error == ENOENT && (folder.empty() || fs::is_directory(folder, ec))) {
      return {FileState::Missing, emptyDocument()};
    }
    return {FileState::Unavailable, emptyDocument()};
  }
  if (!S_ISREG(before.st_mode)) {
    debugLog("ini: " + file.string() + " is not a readable file");
    return {FileState::Unavailable, emptyDocument()};
  }
  if (static_cast<std::size_t>(before.st_size) > kMaxFileBytes) {
    debugLog("ini: " + file.string() + " is larger than " + std::to_string(kMaxFileBytes) + " bytes; ignored");
    return {FileState::Oversized, emptyDocument()};
  }
  const auto key = keyOf(file);
  const auto identity = identityOf(before);
  if (auto kept = cache().find(key, identity)) return {FileState::Loaded, std::move(kept)};

  const auto readAt = std::chrono::system_clock::now();
  auto bytes = readFile(file, kMaxFileBytes);
  if (!bytes) {
    debugLog("ini: cannot read " + file.string());
    return {FileState::Unavailable, emptyDocument()};
  }
  auto document = std::make_shared<const ProfileDocument>(ProfileDocument::parse(*bytes));
  // Kept only when nothing changed while reading and the file had settled before it.
  struct stat after {};
  // Example: a file modified at 10:00:00.5 and read at 10:00:01 fails the test, since 00.5 plus 2
  // s is later than 01. It is then parsed on every call until two seconds have passed, and the
  // fresh document is returned either way.
  const bool settled =
      ::stat(file.c_str(), &after) == 0 && identityOf(after) == identity && timeOf(before.st_mtim) + kTimeTick < readAt;
  if (settled) cache().keep(key, identity, document);
  return {FileState::Loaded, std::move(document)};
}

void forgetProfile(const fs::path& file) { cache().forget(keyOf(file)); }

}  // namespace qel::ini
