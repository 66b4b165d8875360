/*
 * Keeps a process-wide board of notices about damaged or corrected files: each one is logged at
 * once, then queued for the interface unless the same file and kept-aside copy were already
 * posted. The two report functions first ask keepAside for a kept-aside copy and then post a
 * notice naming it.
 */
#include "platform/file_notices.h"

#include <algorithm>
#include <utility>

#include "platform/debug_log.h"
#include "platform/kept_aside.h"

namespace qel {

FileNotices& FileNotices::instance() {
  static FileNotices board;
  return board;
}

void FileNotices::post(FileNotice notice) {
  debugLog("file " + notice.file.string() + ": " + notice.reason +
           (notice.keptAside.empty() ? std::string() : "; kept aside as " + notice.keptAside.string()));
  std::lock_guard lock(mutex_);
  // Duplicates are judged by file and copy together, so a file reported again with a new copy is
  // queued again; seen_ keeps every pair until clear().
  const auto key = std::make_pair(notice.file, notice.keptAside);
  if (std::find(seen_.begin(), seen_.end(), key) != seen_.end()) return;
  seen_.push_back(key);
  pending_.push_back(std::move(notice));
}

std::vector<FileNotice> FileNotices::take() {
  std::lock_guard lock(mutex_);
  // Hands over the queue and leaves it empty, while the seen pairs stay remembered.
  return std::exchange(pending_, {});
}

void FileNotices::clear() {
  std::lock_guard lock(mutex_);
  pending_.clear();
  seen_.clear();
}

std::filesystem::path reportUnreadableFile(const std::filesystem::path& file, const std::string& reason) {
  std::string error;
  std::filesystem::path copy;
  std::error_code ec;
  // A missing file is posted with an empty copy path; a failed keepAside is logged and also posted
  // without a copy.
  if (std::filesystem::exists(file, ec)) {
    if (auto kept = keepAside(file, &error)) {
      copy = *kept;
    } else {
      debugLog("file " + file.string() + ": could not be kept aside: " + error);
    }
  }
  FileNotices::instance().post(FileNotice{file, copy, reason});
  return copy;
}

std::filesystem::path reportCorrectedFile(const std::filesystem::path& file, const std::string& reason) {
  std::string error;
  auto kept = keepAside(file, &error);
  // Without a kept copy no notice is posted and an empty path is returned.
  if (!kept) {
    debugLog("file " + file.string() + ": the original could not be kept aside: " + error);
    return {};
  }
  FileNotices::instance().post(FileNotice{file, *kept, reason, "FileValuesCorrected"});
  return *kept;
}

}  // namespace qel
