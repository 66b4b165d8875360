/*
 * Saves one downloaded file. downloadToFolder takes the name from the address and opens an
 * AtomicFileWriter for folder/name. It then streams the body from httpGetTo into both the writer
 * and a Sha256, and commits the file only after the HTTP status and any announced checksum pass.
 * Every failure returns a DownloadResult whose failure picks the user's message through
 * downloadMessageId, and whose detail and status also go to the debug log.
 */
#include "update/download.h"

#include <cctype>
#include <system_error>

#include "platform/atomic_file_writer.h"
#include "platform/debug_log.h"
#include "platform/file_hash.h"

namespace qel::update {
namespace {

// Applied to the header value only, since Sha256::hex already gives lower-case digits; "AB12…" and
// "ab12…" then compare equal.
std::string lowerCase(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

DownloadResult failed(DownloadFailure failure, std::string detail, long status = 0) {
  DownloadResult result;
  result.failure = failure;
  result.detail = std::move(detail);
  result.status = status;
  return result;
}

// Maps a failed reply to one reason, and the order of the checks settles replies with several
// flags, so a cancel wins over anything else the stopped transfer reported. A reply that
// transferred reaches here only for a status other than 200, which gives HttpStatus.
DownloadFailure failureOf(const HttpResult& reply) {
  if (reply.cancelled) return DownloadFailure::Cancelled;
  if (reply.tooLarge) return DownloadFailure::TooLarge;
  if (reply.longerThanAnnounced || reply.shorterThanAnnounced) return DownloadFailure::Incomplete;
  if (reply.stalled) return DownloadFailure::Stalled;
  if (!reply.transferred) return DownloadFailure::Unreachable;
  return DownloadFailure::HttpStatus;
}

}  // namespace

std::string downloadFileName(std::string_view address) {
  const auto end = address.find_first_of("?#");
  if (end != std::string_view::npos) address = address.substr(0, end);
  const auto slash = address.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::string name(address.substr(slash + 1));
  if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    return {};
  }
  return name;
}

std::string_view downloadMessageId(DownloadFailure failure) {
  switch (failure) {
    case DownloadFailure::None:
      return "DownloadSaved";
    case DownloadFailure::Cancelled:
      return "DownloadCancelled";
    case DownloadFailure::Stalled:
      return "DownloadStalled";
    case DownloadFailure::ChecksumMismatch:
      return "DownloadChecksum";
    case DownloadFailure::TooLarge:
      return "DownloadTooLarge";
    // NoFileName, Unreachable, HttpStatus, Incomplete and CannotSave share this general text,
    // which is why downloadMessageHasDetail adds the detail for exactly these.
    default:
      return "DownloadFailed";
  }
}

bool downloadMessageHasDetail(DownloadFailure failure) { return downloadMessageId(failure) == "DownloadFailed"; }

HttpOptions installerHttpOptions() {
  HttpOptions options;
  options.connectTimeoutMs = 15000;
  // Zero removes the limit on the whole transfer, so the 30 s stall rule and the size cap are what
  // bound it.
  options.totalTimeoutMs = 0;
  options.stallSeconds = 30;
  options.maxBodyBytes = kMaxInstallerBytes;
  return options;
}

DownloadResult downloadToFolder(const std::string& address, const std::filesystem::path& folder,
                                const HttpOptions& options) {
  const auto name = downloadFileName(address);
  if (name.empty()) {
    debugLog("download: no usable file name in " + address);
    return failed(DownloadFailure::NoFileName, "no file name in the address");
  }
  std::error_code ec;
  // The error is ignored here; a folder that cannot be made shows up as a writer that is not ok
  // just below.
  std::filesystem::create_directories(folder, ec);
  const auto target = folder / name;
  AtomicFileWriter file(target);
  if (!file.ok()) {
    debugLog("download: " + file.error());
    return failed(DownloadFailure::CannotSave, file.error());
  }
  Sha256 digest;
  // Blocks arrive as the server sends them; each is written whole or the download ends.
  const auto reply = httpGetTo(address, options, [&](const char* data, std::size_t size) {
    digest.add(std::string_view(data, size));
    return file.write(std::string_view(data, size));
  });
  // Checked before the reply: a failed write makes the sink return false, curl then reports a
  // write error, and without this order the user would be told Unreachable instead of CannotSave.
  if (!file.ok()) {
    debugLog("download: " + address + ": " + file.error());
    return failed(DownloadFailure::CannotSave, file.error(), reply.status);
  }
  if (!reply.transferred || reply.status != 200) {
    debugLog("download: " + address + " failed (HTTP " + std::to_string(reply.status) + ") " + reply.error);
    return failed(failureOf(reply), reply.error, reply.status);
  }
  // Without the header the file is kept unchecked; the digest covers exactly the bytes that were
  // handed to the writer.
  if (const auto expected = reply.headers.find(kChecksumHeader); expected != reply.headers.end()) {
    const std::string actual = digest.hex();
    // An empty digest means hashing failed, and it counts as a mismatch rather than a pass.
    if (actual.empty() || lowerCase(expected->second) != actual) {
      debugLog("download: " + address + ": SHA-256 " + actual + " does not match the announced " + expected->second);
      return failed(DownloadFailure::ChecksumMismatch, "SHA-256 mismatch", reply.status);
    }
  }
  // The commit is the last step, and every earlier return leaves without reaching it.
  if (!file.commit()) {
    debugLog("download: " + file.error());
    return failed(DownloadFailure::CannotSave, file.error(), reply.status);
  }
  DownloadResult result;
  result.saved = target;
  result.status = reply.status;
  return result;
}

// Drops the failure and its detail, so callers learn only whether a path came back.
std::optional<std::filesystem::path> DownloadFile(const std::string& address, const std::filesystem::path& folder,
                                                  const HttpOptions& options) {
  return downloadToFolder(address, folder, options).saved;
}

}  // namespace qel::update
