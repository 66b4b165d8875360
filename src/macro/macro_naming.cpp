#include "macro/macro_naming.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/text.h"

namespace qel::macro {
namespace {

// The number a name counts as: -1 for base itself, n for base followed by the digits
// of n; nullopt for any other name.
std::optional<std::int64_t> countOf(std::u16string_view name, std::u16string_view base) {
  if (name.size() < base.size() || name.substr(0, base.size()) != base) return std::nullopt;
  const auto rest = name.substr(base.size());
  if (rest.empty()) return -1;
  if (rest.size() > 9) return std::nullopt;  // beyond any number the rule could reach
  std::int64_t value = 0;
  for (const char16_t c : rest) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  return value;
}

}  // namespace

std::u16string uniqueName(const std::vector<std::u16string_view>& taken, std::u16string_view base) {
  std::vector<std::int64_t> counts;
  for (const auto name : taken) {
    if (const auto count = countOf(name, base)) counts.push_back(*count);
  }
  std::sort(counts.begin(), counts.end());
  // Duplicates (two names with the same number, or "1" and "01") must not end the walk
  // early, or the result would collide with a name further up.
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  if (counts.empty() || counts.front() != -1) return std::u16string(base);
  std::int64_t expected = -1;
  for (const auto count : counts) {
    if (count != expected) break;
    ++expected;
  }
  return std::u16string(base) + toUtf16(std::to_string(expected));
}

bool isBlankName(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) {
    return c < 255 && (c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0);
  });
}

}  // namespace qel::macro
