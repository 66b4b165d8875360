#include "platform/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace qel {
namespace {

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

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

}  // namespace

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
  static std::atomic<unsigned> counter{0};
  const auto temp = path.string() + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    setError(error, "cannot create " + temp + ": " + std::strerror(errno));
    return false;
  }
  const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  const int savedErrno = errno;
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    setError(error, "cannot write " + temp + ": " + std::strerror(savedErrno));
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int renameErrno = errno;
    ::unlink(temp.c_str());
    setError(error, "cannot replace " + path.string() + ": " + std::strerror(renameErrno));
    return false;
  }
  // Make the rename itself durable.
  const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

bool copyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
  const auto data = readFile(from);
  if (!data) {
    setError(error, "cannot read " + from.string());
    return false;
  }
  return writeFileAtomically(to, *data, error);
}

}  // namespace qel
