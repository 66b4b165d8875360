/*
 * Implements whole-file reads and crash-safe replacement: content goes to an exclusively created
 * temporary beside the target, is flushed, renamed over the target, and the folder is flushed so
 * the rename itself survives a crash. writeFileAtomically and AtomicFileWriter share
 * createTemporary and the same rename and folder-flush steps, differing only in whether the bytes
 * arrive at once or in pieces. Temporary names follow one fixed pattern, so isTemporaryFileName
 * recognises them and removeStaleTemporaryFiles can delete those a killed process left behind.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>

#include "platform/atomic_file_writer.h"
#include "platform/debug_log.h"

namespace qel {
namespace {

// Placed between the target's name and the random digits; isTemporaryFileName looks for the same
// mark.
constexpr std::string_view kTemporaryMark = ".qeltmp.";
// Sixteen hex digits carry all 64 bits of one generator draw.
constexpr std::size_t kRandomDigits = 16;
// A collision means someone else holds that name (perhaps a planted link); a new
// random name is tried, but not forever.
constexpr int kCreateAttempts = 16;

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// write may store fewer bytes than asked; the loop resubmits the rest and retries calls
// interrupted by a signal, failing on any other error.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string randomDigits() {
  // Seeded per thread from two random_device draws, the first shifted into the high 32 bits, so
  // threads share neither state nor a lock.
  thread_local std::mt19937_64 generator{(static_cast<std::uint64_t>(std::random_device{}()) << 32) ^
                                         std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  auto value = generator();
  std::string digits(kRandomDigits, '0');
  // Takes the lowest nibble first: a value ending in 0x2a gives digits starting "a2".
  for (auto& digit : digits) {
    digit = kHex[value & 0xF];
    value >>= 4;
  }
  return digits;
}

struct TemporaryFile {
  int fd = -1;
  std::string path;
};

// Creates the temporary file exclusively: an existing file or link at the name is
// never opened, so nothing planted there can redirect the write.
TemporaryFile createTemporary(const std::filesystem::path& target, mode_t mode, std::string* error) {
  int lastErrno = 0;
  std::string name;
  // Only EEXIST leads to another name; any other failure, such as a missing folder or no
  // permission, ends the attempts at once, and the error names the last name tried.
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    name = target.string() + std::string(kTemporaryMark) + randomDigits();
    // O_CREAT with O_EXCL fails if anything exists at the name, O_NOFOLLOW refuses a link, and
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return {fd, name};
    lastErrno = errno;
    if (lastErrno != EEXIST) break;
  }
  setError(error, "cannot create " + name + ": " + std::strerror(lastErrno));
  return {};
}

}  // namespace

// Reads in 64 KiB pieces and gives up as soon as the total would pass maxBytes, so an oversized
// file is never held whole; a file of exactly maxBytes is accepted.
std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data;
  char buffer[65536];
  while (in) {
    in.read(buffer, sizeof buffer);
    const auto got = static_cast<std::size_t>(in.gcount());
    if (data.size() + got > maxBytes) return std::nullopt;
    data.append(buffer, got);
  }
  if (in.bad()) return std::nullopt;
  return data;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  struct stat existing {};
  // Only an existing regular file lends its mode; a missing target or a non-regular one leaves the
  // new file at 0644 less the umask.
  const bool replacing = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  const auto temp = createTemporary(path, 0644, error);
  if (temp.fd < 0) return false;
  // The replaced file's mode, not the umask's, is what the user chose.
  bool written = !replacing || ::fchmod(temp.fd, existing.st_mode & 07777) == 0;
  written = written && writeAll(temp.fd, bytes) && ::fsync(temp.fd) == 0;
  // errno is saved before close can overwrite it, so the message reports the step that failed.
  const int savedErrno = errno;
  ::close(temp.fd);
  if (!written) {
    ::unlink(temp.path.c_str());
    setError(error, "cannot write " + temp.path + ": " + std::strerror(savedErrno));
    return false;
  }
  // rename replaces the target in one step, so readers see either the old or the new content.
  if (::rename(temp.path.c_str(), path.c_str()) != 0) {
    const int renameErrno = errno;
    ::unlink(temp.path.c_str());
    setError(error, "cannot replace " + path.string() + ": " + std::strerror(renameErrno));
    return false;
  }
  // Make the rename itself durable.
  const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // A folder that cannot be opened skips only this flush; the replacement has already happened and
  // still counts as success.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target) : target_(std::move(target)) {
  // A failed creation leaves fd_ at -1 and error_ set, so ok() is false and every write and commit
  // refuses.
  auto temp = createTemporary(target_, 0644, &error_);
  fd_ = temp.fd;
  temporary_ = std::move(temp.path);
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

bool AtomicFileWriter::write(std::string_view bytes) {
  if (!ok()) return false;
  // A failed write keeps the descriptor open; ok() turns false through error_, and commit or the
  // destructor then removes the temporary.
  if (!writeAll(fd_, bytes)) error_ = "cannot write " + temporary_ + ": " + std::strerror(errno);
  return ok();
}

// fd_ is reset, so closing and unlinking happen at most once; after a successful commit fd_ is
// already -1 and nothing is removed.
void AtomicFileWriter::discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
}

bool AtomicFileWriter::commit() {
  if (!ok()) {
    discard();
    return false;
  }
  if (::fsync(fd_) != 0) {
    error_ = "cannot flush " + temporary_ + ": " + std::strerror(errno);
    discard();
    return false;
  }
  ::close(fd_);
  // With fd_ cleared, a later discard does nothing; if the rename fails, the temporary is removed
  // right here instead.
  fd_ = -1;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error_ = "cannot replace " + target_.string() + ": " + std::strerror(errno);
    ::unlink(temporary_.c_str());
    return false;
  }
  const auto folder = target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

bool copyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
  // The whole source is read first, so readFile's default 64 MiB limit applies and a larger source
  // fails as unreadable.
  const auto data = readFile(from);
  if (!data) {
    setError(error, "cannot read " + from.string());
    return false;
  }
  return writeFileAtomically(to, *data, error);
}

bool isTemporaryFileName(std::string_view fileName) {
  const auto mark = fileName.rfind(kTemporaryMark);
  // A mark at the very start leaves no target name before it; rfind takes the last mark, so
  // "notes.txt.qeltmp.0123456789abcdef" matches, while upper-case or 15 digits do not.
  if (mark == std::string_view::npos || mark == 0) return false;
  const auto digits = fileName.substr(mark + kTemporaryMark.size());
  if (digits.size() != kRandomDigits) return false;
  for (const char c : digits) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder, std::chrono::seconds minAge) {
  namespace fs = std::filesystem;
  std::size_t removed = 0;
  std::error_code error;
  // Links to folders are not followed: only the program's own tree is cleaned.
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  if (error) {
    debugLog("temporary files: cannot walk " + folder.string() + ": " + error.message());
    return 0;
  }
  const auto now = std::chrono::system_clock::now();
  // increment reports errors through error instead of throwing; a failure ends the walk, is logged
  // after the loop, and keeps the count removed so far.
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    const auto& path = it->path();
    if (!isTemporaryFileName(path.filename().string())) continue;
    struct stat info {};
    // lstat does not follow links, so a link bearing the name is skipped rather than its target
    // removed; folders and other non-regular entries are skipped too.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // The modification time's seconds and nanoseconds are combined into a system_clock time point
    // to compare with now.
    const auto modified =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    if (now - modified < minAge) continue;
    if (::unlink(path.c_str()) == 0) {
      ++removed;
      debugLog("temporary files: removed " + path.string() + ", left by an interrupted write");
    }
  }
  if (error) debugLog("temporary files: walking " + folder.string() + " stopped: " + error.message());
  return removed;
}

}  // namespace qel
