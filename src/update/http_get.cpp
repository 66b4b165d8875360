#include "update/http_get.h"

#include <curl/curl.h>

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

struct Transfer {
  const std::function<bool(const char*, std::size_t)>* sink;
  std::size_t received = 0;
  std::size_t cap = 0;
  bool overCap = false;
};

std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer->received += bytes;
  if (transfer->received > transfer->cap) {
    transfer->overCap = true;
    return 0;  // makes curl fail the transfer with a write error
  }
  return (*transfer->sink)(data, bytes) ? bytes : 0;
}

std::size_t ignoreHeader(char*, std::size_t size, std::size_t count, void*) { return size * count; }

}  // namespace

HttpResult httpGetTo(const std::string& url, const HttpOptions& options,
                     const std::function<bool(const char*, std::size_t)>& sink) {
  initialiseCurlOnce();
  HttpResult result;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    result.error = "cannot create a transfer handle";
    return result;
  }
  Transfer transfer{&sink, 0, options.maxBodyBytes, false};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, options.maxRedirects);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onData);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &ignoreHeader);

  const CURLcode code = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    result.effectiveUrl = effective;
  }
  if (code != CURLE_OK) {
    result.error = transfer.overCap ? "reply larger than " + std::to_string(options.maxBodyBytes) + " bytes"
                                    : curl_easy_strerror(code);
    debugLog("http: " + url + ": " + result.error);
    return result;
  }
  result.transferred = true;
  return result;
}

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
