/*
 * Runs one HTTP GET through libcurl's easy interface. httpGetTo sets the handle's time-outs, size
 * cap and redirect schemes from the options, then curl_easy_perform calls onHeader, onData and
 * onProgress. These share one Transfer on the caller's stack and record what they see in the
 * HttpResult. Afterwards the curl code and those flags become the result's fields and a one-line
 * error. httpGet does the same with a sink that collects the body in memory.
 */
#include "update/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <mutex>

#include "platform/debug_log.h"

namespace qel::update {
namespace {

void initialiseCurlOnce() {
  // curl_global_init is not thread-safe; do it once for the process.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Used on header names and values, which arrive with the trailing CR LF and the space after the
// colon.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Lives on httpGetTo's stack for the whole curl_easy_perform; received counts the body bytes
// passed to onData across all of its calls.
struct Transfer {
  const std::function<bool(const char*, std::size_t)>* sink;
  const HttpOptions* options;
  HttpResult* result;
  std::uint64_t received = 0;
};

// Returning any count other than bytes makes curl stop with a write error, and the block that
// crosses a limit is never handed to the sink. Example: with Content-Length 1000, blocks of 600
// and 600 make received 1200, so the second block is refused and longerThanAnnounced is set.
std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer->received += bytes;
  const auto& announced = transfer->result->announcedSize;
  if (announced && transfer->received > *announced) {
    transfer->result->longerThanAnnounced = true;
    return 0;  // makes curl fail the transfer with a write error
  }
  // Catches a body without Content-Length that grows past the cap while it arrives.
  if (transfer->received > transfer->options->maxBodyBytes) {
    transfer->result->tooLarge = true;
    return 0;
  }
  // A false from the sink also becomes a write error; downloadToFolder tells that case apart
  // through its own writer state.
  return (*transfer->sink)(data, bytes) ? bytes : 0;
}

// Keeps the headers of the last reply only: each redirection starts a new status line.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  const std::string_view line(data, bytes);
  // Example: a 302 with Content-Length 0 is followed by "HTTP/1.1 200 OK", and that line wipes the
  // 302's headers and size, so the 200's are the ones kept.
  if (line.starts_with("HTTP/")) {
    transfer->result->headers.clear();
    transfer->result->announcedSize.reset();
    return bytes;
  }
  const auto colon = line.find(':');
  // Covers the blank line that ends the headers, and any other line without a name.
  if (colon == std::string_view::npos) return bytes;
  const std::string name = lowerCase(trimmed(line.substr(0, colon)));
  const std::string_view value = trimmed(line.substr(colon + 1));
  // A repeated header keeps its last value.
  transfer->result->headers[name] = std::string(value);
  if (name == "content-length") {
    std::uint64_t length = 0;
    // Only a value consumed whole counts: "1024" sets 1024, while "1024, 1024" or "-1" leaves no
    // announced size.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (ec == std::errc() && end == value.data() + value.size()) transfer->result->announcedSize = length;
  }
  return bytes;
}

// curl's own counts are ignored in favour of received, the body as onData saw it; the nonzero
// return aborts the transfer.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::uint64_t announced = transfer->result->announcedSize.value_or(0);
  if (transfer->options->progress(transfer->received, announced)) return 0;
  transfer->result->cancelled = true;
  return 1;
}

bool hasSchemeNoCase(std::string_view url, std::string_view scheme) {
  return url.size() > scheme.size() && lowerCase(url.substr(0, scheme.size())) == scheme;
}

}  // namespace

// The result is the list CURLOPT_REDIR_PROTOCOLS_STR takes, and its empty case also tells
// httpGetTo that the url cannot be fetched at all.
std::string allowedRedirectSchemes(std::string_view url) {
  if (hasSchemeNoCase(url, "https://")) return "https";
  if (hasSchemeNoCase(url, "http://")) return "http,https";
  return {};
}

HttpResult httpGetTo(const std::string& url, const HttpOptions& options,
                     const std::function<bool(const char*, std::size_t)>& sink) {
  initialiseCurlOnce();
  HttpResult result;
  const std::string redirectSchemes = allowedRedirectSchemes(url);
  if (redirectSchemes.empty()) {
    result.error = "not an http or https address";
    debugLog("http: " + url + ": " + result.error);
    return result;
  }
  // curl_easy_cleanup frees the handle on every return path.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    result.error = "cannot create a transfer handle";
    return result;
  }
  Transfer transfer{&sink, &options, &result};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // Keeps curl from using signals for its time-outs, which is needed when transfers run off the
  // main thread, as they do on the RequestWorker.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, options.maxRedirects);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  // Restricts the first request to http and https; the next option narrows where redirects may go.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, redirectSchemes.c_str());
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 makes curl check that the certificate names the host.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  // A value of 0 is curl's "no limit", which installerHttpOptions uses.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
  // An announced size above the cap is refused before any of the body is read.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
  if (options.stallSeconds > 0) {
    // Fewer than 1 byte per second for stallSeconds ends the transfer with
    // CURLE_OPERATION_TIMEDOUT.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
  }
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onData);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  // Without a progress function curl's progress callbacks stay off and onProgress is never called.
  if (options.progress) {
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  } else {
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
  }

  const CURLcode code = curl_easy_perform(h);
  // Read even after a failure, so a 200 that stalled or grew too large still reports its status,
  // which IsOnline relies on.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    result.effectiveUrl = effective;
  }
  if (code != CURLE_OK) {
    // CURLE_FILESIZE_EXCEEDED comes from the announced-size cap, whereas onData's refusals arrive
    // as a write error with their flag already set.
    if (code == CURLE_FILESIZE_EXCEEDED) result.tooLarge = true;
    if (code == CURLE_PARTIAL_FILE) result.shorterThanAnnounced = true;
    // Only the stall rule can end a transfer in time when the whole has no limit.
    result.stalled = code == CURLE_OPERATION_TIMEDOUT && options.stallSeconds > 0 && result.status != 0;
    // The flags come first, and curl's own text is the fallback, for example for a refused
    // connection or a certificate error.
    if (result.tooLarge) {
      result.error = "reply larger than " + std::to_string(options.maxBodyBytes) + " bytes";
    } else if (result.longerThanAnnounced) {
      result.error = "reply longer than its announced " + std::to_string(*result.announcedSize) + " bytes";
    } else if (result.shorterThanAnnounced) {
      result.error = "the connection ended before the announced size";
    } else if (result.cancelled) {
      result.error = "cancelled";
    } else if (result.stalled) {
      result.error = "no data for " + std::to_string(options.stallSeconds) + " s";
    } else {
      result.error = curl_easy_strerror(code);
    }
    debugLog("http: " + url + ": " + result.error);
    return result;
  }
  // Set only when curl finished; the status may still be 404, which the callers check.
  result.transferred = true;
  return result;
}

// The whole body is held in memory, bounded by maxBodyBytes (1 MiB by default).
HttpResult httpGet(const std::string& url, const HttpOptions& options) {
  std::string body;
  auto result = httpGetTo(url, options, [&body](const char* data, std::size_t size) {
    body.append(data, size);
    return true;
  });
  result.body = std::move(body);
  return result;
}

}  // namespace qel::update
