#pragma once
// What the user must hear about the files the program reads: a damaged file that was
// kept aside and replaced by factory values, a file that was refused. Core code posts
// a notice wherever it meets the file (on any thread); the window takes the notices
// and shows each once. A notice for the same file and copy is posted only once per run.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace qel {

struct FileNotice {
  std::filesystem::path file;       // the file that could not be used
  std::filesystem::path keptAside;  // its copy, empty when none was made
  std::string reason;               // for the debug line, e.g. "not valid JSON: ..."
  // Language text id of the message; the message names the file and the copy.
  std::string messageId = "FileKeptAside";
};

class FileNotices {
 public:
  // The program's board.
  static FileNotices& instance();

  // Records the notice (and writes a debug line) unless the same file and copy was
  // already posted in this run.
  void post(FileNotice notice);
  // The notices posted since the last call, oldest first.
  std::vector<FileNotice> take();
  // Forgets everything (tests).
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<FileNotice> pending_;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> seen_;
};

// Keeps a damaged file aside and posts the notice: the one call a reader makes when it
// falls back to factory values. A missing file gets the notice without a copy (callers
// for which a missing file is normal do not call this). Returns the copy, empty when
// none was made.
std::filesystem::path reportUnreadableFile(const std::filesystem::path& file, const std::string& reason);

// A file read whole whose out-of-range values were brought into range: the next save
// writes the corrected values, so the original is kept aside first and the user told
// (text "FileValuesCorrected"). Returns the copy, empty when none could be made.
std::filesystem::path reportCorrectedFile(const std::filesystem::path& file, const std::string& reason);

}  // namespace qel
