/*
 * Opens a libzip archive read-only, reads single entries under a size limit, and writes an entry
 * into a folder only after checking its name. open returns an owner that discards the archive on
 * destruction. read checks the stated size, the encryption method and the running byte count.
 * extractZipEntry combines the name check, read and an atomic write. Each failure fills a
 * ZipFailure with a libzip or own code, an errno when there is one, and a reason.
 */
#include "knowledge/zip_archive.h"

#include <zip.h>

#include <cerrno>
#include <system_error>

#include "platform/file_io.h"

namespace qel {
namespace {

struct FileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

void fail(ZipFailure& failure, int code, std::string reason, int systemError = 0) {
  failure.code = code;
  failure.systemError = systemError;
  failure.reason = std::move(reason);
}

// The reason reads "<what>: <libzip message>", and both the libzip code and the system code are
// kept.
void failFrom(ZipFailure& failure, zip_error_t* error, const std::string& what) {
  fail(failure, zip_error_code_zip(error), what + ": " + zip_error_strerror(error), zip_error_code_system(error));
}

}  // namespace

void ZipArchive::Close::operator()(struct zip* archive) const { zip_discard(archive); }

std::optional<ZipArchive> ZipArchive::open(const std::filesystem::path& file, const std::string& password,
                                           ZipFailure& failure) {
  int code = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &code);
  if (!archive) {
    // zip_open reports only an integer, so a temporary zip_error_t is built from it to get the
    // message, and it is finished again afterwards.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    failFrom(failure, &error, file.string());
    zip_error_fini(&error);
    return std::nullopt;
  }
  // Wrapped before the password is set, so the early return below still discards the archive.
  ZipArchive result(archive);
  if (zip_set_default_password(archive, password.c_str()) != 0) {
    failFrom(failure, zip_get_error(archive), file.string());
    return std::nullopt;
  }
  return result;
}

std::size_t ZipArchive::count() const {
  const zip_int64_t entries = zip_get_num_entries(archive_.get(), 0);
  // A negative result reads as zero entries.
  return entries > 0 ? static_cast<std::size_t>(entries) : 0;
}

std::string ZipArchive::name(std::size_t index) const {
  const char* stored = zip_get_name(archive_.get(), index, ZIP_FL_ENC_GUESS);
  return stored ? std::string(stored) : std::string();
}

std::optional<std::string> ZipArchive::read(std::size_t index, std::size_t maxBytes, ZipFailure& failure) const {
  zip_t* archive = archive_.get();
  // The label holds the index and the stored name, which is empty for an index out of range, so
  // each failure names its entry.
  const std::string label = "entry " + std::to_string(index) + " \"" + name(index) + "\"";
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0) {
    failFrom(failure, zip_get_error(archive), label);
    return std::nullopt;
  }
  if ((stat.valid & ZIP_STAT_SIZE) && stat.size > maxBytes) {
    fail(failure, kZipTooLarge,
         label + ": " + std::to_string(stat.size) + " bytes, more than " + std::to_string(maxBytes));
    return std::nullopt;
  }
  // libzip leaks what it set up for an entry whose encryption it cannot undo, so
  // such an entry is refused before it is opened.
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE &&
      !zip_encryption_method_supported(stat.encryption_method, 0)) {
    fail(failure, ZIP_ER_ENCRNOTSUPP,
         label + ": encryption method " + std::to_string(stat.encryption_method) + " is not supported");
    return std::nullopt;
  }
  std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(archive, index, 0));
  if (!file) {
    failFrom(failure, zip_get_error(archive), label);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  // Each 64 KiB chunk is checked against the limit before it is kept. With maxBytes 100000, a
  // first chunk of 65536 passes, but a second full chunk would make 131072, so reading stops
  // without appending it.
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      failFrom(failure, zip_file_get_error(file.get()), label);
      return std::nullopt;
    }
    if (got == 0) break;
    if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
      fail(failure, kZipTooLarge, label + ": decompresses to more than " + std::to_string(maxBytes) + " bytes");
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

bool isSafeZipEntryName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find_first_of("\\:") != std::string_view::npos) return false;
  std::size_t start = 0;
  // Walks each '/'-separated part, including the empty one after a trailing slash. "a/../b" fails
  // on its second part, while "a..b/c" passes, because only a whole part equal to ".." counts.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::size_t> extractZipEntry(const ZipArchive& archive, std::size_t index,
                                           const std::filesystem::path& folder, std::size_t maxBytes,
                                           ZipFailure& failure) {
  const std::string name = archive.name(index);
  if (!isSafeZipEntryName(name)) {
    fail(failure, kZipUnsafeName,
         "entry " + std::to_string(index) + " \"" + name + "\" would leave " + folder.string());
    return std::nullopt;
  }
  const auto target = folder / name;
  std::error_code error;
  // A name ending in '/' is a folder entry: the folder is created with its parents and counts as
  // zero bytes. The name cannot be empty here, since isSafeZipEntryName refuses an empty name.
  if (name.back() == '/') {
    std::filesystem::create_directories(target, error);
    if (error) {
      fail(failure, ZIP_ER_WRITE, "cannot create " + target.string() + ": " + error.message(), error.value());
      return std::nullopt;
    }
    return 0;
  }
  auto bytes = archive.read(index, maxBytes, failure);
  if (!bytes) return std::nullopt;
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) {
    fail(failure, ZIP_ER_WRITE, "cannot create " + target.parent_path().string() + ": " + error.message(),
         error.value());
    return std::nullopt;
  }
  // A file that already holds these bytes is left alone: no rewrite, no flush.
  if (readFile(target, bytes->size()) == *bytes) return bytes->size();
  std::string writeError;
  // Cleared first so that an errno left by an earlier call is not taken as this write's cause. A
  // failure that sets no errno is reported as EIO.
  errno = 0;
  if (!writeFileAtomically(target, *bytes, &writeError)) {
    const int systemError = errno != 0 ? errno : EIO;
    fail(failure, ZIP_ER_WRITE, writeError, systemError);
    return std::nullopt;
  }
  return bytes->size();
}

}  // namespace qel
