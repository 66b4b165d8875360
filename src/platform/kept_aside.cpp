/*
 * Keeps a copy of a file beside it before the file is replaced. The content is read once and
 * compared with earlier copies in the same folder. It is written under a new time-stamped name
 * only when no identical copy exists.
 */
#include "platform/kept_aside.h"

#include <ctime>
#include <system_error>

#include "platform/file_io.h"

namespace qel {
namespace {

constexpr std::size_t kMaxKeptBytes = 512u * 1024u * 1024u;
constexpr std::string_view kSuffix = ".unreadable";

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string timeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return stamp;
}

bool isCopyOf(const std::filesystem::path& candidate, const std::filesystem::path& file) {
  const std::string name = candidate.filename().string();
  const std::string prefix = file.filename().string() + ".";
  // The length test demands at least one character between the "<name>." prefix and the suffix;
  // any such middle text matches, not only a time stamp.
  return name.size() > prefix.size() + kSuffix.size() && name.starts_with(prefix) && name.ends_with(kSuffix);
}

// An earlier copy of this file with the same bytes, if there is one.
std::optional<std::filesystem::path> existingCopy(const std::filesystem::path& file, const std::string& content) {
  std::error_code ec;
  const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // A directory error ends the search, which then reports no copy, so keepAside writes a new one.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!isCopyOf(it->path(), file)) continue;
    std::error_code sizeError;
    // Sizes are compared first, so only copies of equal length are read and compared byte for
    // byte; a size error skips the candidate.
    if (std::filesystem::file_size(it->path(), sizeError) != content.size() || sizeError) continue;
    if (const auto other = readFile(it->path(), kMaxKeptBytes); other && *other == content) return it->path();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file, std::string* error) {
  const auto content = readFile(file, kMaxKeptBytes);
  if (!content) {
    setError(error, "cannot read " + file.string());
    return std::nullopt;
  }
  if (auto earlier = existingCopy(file, *content)) return earlier;
  const std::string base = file.filename().string() + "." + timeStamp();
  std::error_code ec;
  // Tries base, then base-2 up to base-999, and takes the first name that does not exist.
  for (int n = 1; n < 1000; ++n) {
    auto candidate = file.parent_path() / (base + (n == 1 ? "" : "-" + std::to_string(n)) + std::string(kSuffix));
    if (std::filesystem::exists(candidate, ec)) continue;
    if (!writeFileAtomically(candidate, *content, error)) return std::nullopt;
    return candidate;
  }
  setError(error, "no free name for a copy of " + file.string());
  return std::nullopt;
}

}  // namespace qel
