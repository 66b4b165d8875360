/*
 * Converts between UTF-8 and UTF-16 by hand, turning malformed input into U+FFFD instead of
 * failing. It also supplies small ASCII-only helpers for case folding, trimming, splitting and
 * decimal and hexadecimal parsing. Each function stands alone and keeps no state.
 */
#include "platform/text.h"

#include <cctype>

namespace qel {

std::u16string toUtf16(std::string_view s) {
  std::u16string out;
  // UTF-16 never needs more code units than UTF-8 has bytes, so this reserve is enough.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      // A stray continuation byte, or a lead of 0xF8 and above, has no length and is invalid.
      len = 0;
    }
    bool valid = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; valid && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) {
        valid = false;
      } else {
        cp = (cp << 6) | (cc & 0x3F);
      }
    }
    if (valid) {
      // Overlong forms, values past U+10FFFF and encoded surrogates are rejected; C0 80, for
      // example, decodes to 0 in two bytes and fails.
      const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
      if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) valid = false;
    }
    // An invalid sequence costs one U+FFFD and advances one byte, so the bytes after a bad lead
    // are decoded again on their own.
    if (!valid) {
      out.push_back(u'\uFFFD');
      i += 1;
      continue;
    }
    // Example: U+1F600 minus 0x10000 is 0xF600, giving the pair D83D DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string toUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // Only a high surrogate directly followed by a low one combines (D83D DE00 gives 0x1F600); any
    // other surrogate becomes U+FFFD, written as three bytes.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::string toLowerAscii(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::u16string toLowerAscii(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b) {
  // Different lengths return before either copy is made.
  return a.size() == b.size() && toLowerAscii(a) == toLowerAscii(b);
}

std::string_view trimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // All-blank text gives an empty view.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> splitFields(std::string_view text, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const auto pos = text.find(separator, start);
    // Empty text gives one empty field; n separators give n+1 fields.
    if (pos == std::string_view::npos) {
      fields.emplace_back(text.substr(start));
      return fields;
    }
    fields.emplace_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

int parseLeadingInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Wraps like the 32-bit conversion it stands in for instead of overflowing.
  std::uint32_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    ++i;
  }
  // No blanks are skipped after the sign. "-5" accumulates 5 and negates to 0xFFFFFFFB, which
  // reads as -5; "2147483648" comes back as -2147483648.
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string toHexText(std::span<const std::uint8_t> bytes, std::string_view separator) {
  // The reserve can exceed the result by one separator; each byte gives its high nibble first.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * (2 + separator.size()));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += separator;
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::optional<std::uint32_t> parseHex(std::string_view text) {
  // Blanks are trimmed before the "0x" check. Digits stop at the first non-hex character ("1Fz"
  // gives 0x1F), and past eight digits the shift drops the oldest ones. "0x" alone or "0xg" gives
  // nullopt.
  text = trimBlanks(text);
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  std::size_t digits = 0;
  for (char c : text) {
    const int d = hexDigitValue(c);
    if (d < 0) break;
    value = (value << 4) | static_cast<std::uint32_t>(d);
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return value;
}

}  // namespace qel
