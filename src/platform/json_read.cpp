/*
 * Parses JSON text or files with two guards: a byte scan rejects nesting deeper than a limit
 * before the recursive nlohmann parser runs, and a file is checked for existence and size before
 * it is read. readJsonFile feeds parseJson, and both report failure as nullopt plus an optional
 * message through setError rather than letting a parser exception escape.
 */
#include "platform/json_read.h"

#include <system_error>

#include "platform/file_io.h"

namespace qel {
namespace {

// The deepest nesting of arrays and objects, counted outside strings. A scan of the
// bytes, so a hostile file never reaches the recursive parser.
int nestingDepth(std::string_view text, int stopAbove) {
  // The scan stops early once stopAbove is exceeded: with stopAbove 2, "[[[[" returns 3 at the
  // third bracket, so a huge hostile file is not scanned to its end.
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) deepest = depth;
        if (deepest > stopAbove) return deepest;
        break;
      case ']':
      case '}':
        // Unmatched closers never take the count below zero, so stray brackets cannot hide later
        // depth.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

std::optional<nlohmann::json> parseJson(std::string_view text, std::string* error, int maxDepth) {
  if (nestingDepth(text, maxDepth) > maxDepth) {
    setError(error, "nested deeper than " + std::to_string(maxDepth) + " levels");
    return std::nullopt;
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    setError(error, std::string("not valid JSON: ") + e.what());
    return std::nullopt;
  }
}

std::optional<nlohmann::json> readJsonFile(const std::filesystem::path& file, std::string* error, std::size_t maxBytes,
                                           int maxDepth) {
  std::error_code ec;
  // Given an error code, exists never throws; a failure to check reads as missing.
  if (!std::filesystem::exists(file, ec)) {
    setError(error, "missing");
    return std::nullopt;
  }
  // If the size cannot be found, this check is skipped and the read relies on the maxBytes given
  // to readFile.
  const auto size = std::filesystem::file_size(file, ec);
  if (!ec && size > maxBytes) {
    setError(error, "larger than " + std::to_string(maxBytes) + " bytes");
    return std::nullopt;
  }
  const auto text = readFile(file, maxBytes);
  if (!text) {
    setError(error, "cannot be read");
    return std::nullopt;
  }
  return parseJson(*text, error, maxDepth);
}

}  // namespace qel
