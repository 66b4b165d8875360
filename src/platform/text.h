#pragma once
// Text conversion shared by every layer. Files, JSON and the UI speak UTF-8;
// the INI layer and names that must survive as UTF-16 code units use std::u16string.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// Invalid UTF-8 sequences become U+FFFD, so no input can make conversion fail.
std::u16string toUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string toUtf8(std::u16string_view utf16);

std::string toLowerAscii(std::string_view text);
std::u16string toLowerAscii(std::u16string_view text);
bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b);

std::string_view trimBlanks(std::string_view text);  // blanks and tabs at both ends

// Splits at every separator; empty fields stay (",a," gives "", "a", "").
std::vector<std::string> splitFields(std::string_view text, char separator = ',');

// Decimal integer with the lenient reading of the settings files: leading blanks,
// an optional sign, digits up to the first non-digit; no digits reads as 0.
int parseLeadingInt(std::string_view text);

// The value of one hexadecimal digit (either case), or -1.
int hexDigitValue(char c);

// Bytes as lower-case hexadecimal, two digits each, joined by the separator (none by default).
std::string toHexText(std::span<const std::uint8_t> bytes, std::string_view separator = {});

// Hexadecimal digits with or without a leading "0x"; nullopt when there are none.
std::optional<std::uint32_t> parseHex(std::string_view text);

}  // namespace qel
