#pragma once
// The replacement rule of writeFileAtomically (platform/file_io.h) for content too
// large to hold in memory: the bytes go to a temporary file in the target's folder
// (created exclusively, never through a link) as they come, and only commit() flushes
// it and renames it over the target. Destroying the writer before commit() removes the
// temporary, so the target stays as it was.

#include <filesystem>
#include <string>
#include <string_view>

namespace qel {

class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::filesystem::path target);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False when the temporary could not be created or a write failed; error() says why.
  bool ok() const { return fd_ >= 0 && error_.empty(); }
  const std::string& error() const { return error_; }
  bool write(std::string_view bytes);
  // Flushes to disk and renames over the target; false (error() says why) leaves it untouched.
  bool commit();
  void discard();

 private:
  std::filesystem::path target_;
  std::string temporary_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace qel
