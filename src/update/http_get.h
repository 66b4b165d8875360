#pragma once
// HTTP(S) transfers for the version check and the version window, with bounds:
// a connect time-out, a total time-out and a cap on the reply size, so that an
// unreachable or hostile server can never freeze the window. Certificates are verified.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace qel::update {

struct HttpOptions {
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 10000;
  std::size_t maxBodyBytes = 1u << 20;
  long maxRedirects = 50;
};

struct HttpResult {
  bool transferred = false;  // the request completed at the HTTP level
  long status = 0;           // HTTP response code
  std::string body;
  std::string effectiveUrl;
  std::string error;  // why the transfer failed (time-out, size cap, ...)
};

HttpResult httpGet(const std::string& url, const HttpOptions& options = {});

// Streams the reply body to a sink in blocks; the sink returns false to stop
// (which fails the transfer). The reply code is checked by the caller.
HttpResult httpGetTo(const std::string& url, const HttpOptions& options,
                     const std::function<bool(const char* data, std::size_t size)>& sink);

}  // namespace qel::update
