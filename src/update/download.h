#pragma once
// Downloads one file into a folder, named by the last segment of its address.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "update/http_get.h"

namespace qel::update {

// The file name an address downloads to: the text after its last "/", without a
// query or fragment. Empty when there is none or when the name could leave the
// target folder ("..", ".", a backslash).
std::string downloadFileName(std::string_view address);

// The header a server may send with the file's SHA-256 (64 hex digits); the file is
// kept only when its bytes match.
inline constexpr char kChecksumHeader[] = "x-checksum-sha256";

// An installer is far larger than a version description and may come slowly: its
// size is capped at 512 MiB and the transfer ends only when it stalls, not after a fixed time.
inline constexpr std::uint64_t kMaxInstallerBytes = 512ull << 20;
HttpOptions installerHttpOptions();

enum class DownloadFailure {
  None,
  NoFileName,        // the address names no file
  Unreachable,       // the transfer failed before or during the body
  HttpStatus,        // the reply was not HTTP 200
  TooLarge,          // announced or sent more than allowed
  Incomplete,        // shorter or longer than announced
  Stalled,           // no byte for the stall time
  Cancelled,         // the user stopped it
  ChecksumMismatch,  // the bytes do not match the announced SHA-256
  CannotSave,        // the file could not be written
};

// The language text id of the message that tells the user how a download ended.
std::string_view downloadMessageId(DownloadFailure failure);
// Whether that message is followed by the result's detail (or HTTP code) to say more.
bool downloadMessageHasDetail(DownloadFailure failure);

struct DownloadResult {
  std::optional<std::filesystem::path> saved;
  DownloadFailure failure = DownloadFailure::None;
  std::string detail;  // for the debug output and the message
  long status = 0;
};

// Fetches the address into folder/name (the folder is created when missing). The
// file appears only when the whole body arrived with HTTP 200 and, when the reply
// carried a SHA-256, matched it; any failure leaves an earlier file of that name as it
// was and no partial file behind.
DownloadResult downloadToFolder(const std::string& address, const std::filesystem::path& folder,
                                const HttpOptions& options);

// The same, returning only the saved path.
std::optional<std::filesystem::path> DownloadFile(const std::string& address, const std::filesystem::path& folder,
                                                  const HttpOptions& options = {});

}  // namespace qel::update
