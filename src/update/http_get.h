#pragma once
// HTTP(S) transfers for the version check and the version window, with bounds:
// a connect time-out, a total or a stall time-out and a cap on the reply size, so
// that an unreachable or hostile server can never freeze the window. Certificates are
// verified, and a transfer that began on https never continues on plain http.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qel::update {

struct HttpOptions {
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 10000;  // 0: no limit on the whole transfer (use stallSeconds)
  long stallSeconds = 0;        // above 0: the transfer ends when no byte came for this long
  std::size_t maxBodyBytes = 1u << 20;
  long maxRedirects = 50;
  // Called as bytes arrive (and about once a second while none do), with the bytes so far
  // and the size the reply announced (0 when it announced none); false cancels the transfer.
  std::function<bool(std::uint64_t received, std::uint64_t announced)> progress;
};

struct HttpResult {
  bool transferred = false;  // the request completed at the HTTP level
  long status = 0;           // HTTP response code
  std::string body;
  std::string effectiveUrl;
  std::string error;  // why the transfer failed (time-out, size cap, ...)
  // The headers of the final reply, names in lower case.
  std::map<std::string, std::string> headers;
  std::optional<std::uint64_t> announcedSize;  // its Content-Length
  bool cancelled = false;                      // the progress callback asked to stop
  bool stalled = false;                        // no byte came for stallSeconds
  bool tooLarge = false;                       // announced or sent more than maxBodyBytes
  bool longerThanAnnounced = false;            // sent more than its Content-Length
  bool shorterThanAnnounced = false;           // the connection ended before it
};

HttpResult httpGet(const std::string& url, const HttpOptions& options = {});

// Streams the reply body to a sink in blocks; the sink returns false to stop
// (which fails the transfer). The reply code is checked by the caller.
HttpResult httpGetTo(const std::string& url, const HttpOptions& options,
                     const std::function<bool(const char* data, std::size_t size)>& sink);

// The schemes a transfer that starts at url may be redirected to: from https only
// https, from http either. Empty for an address that is neither (nothing is fetched).
std::string allowedRedirectSchemes(std::string_view url);

}  // namespace qel::update
