/*
 * Converts between a 0xRRGGBB colour and the texts of the picker's edits. colourEdits formats one
 * hexadecimal and three decimal texts, hexEntryColour and channelEntry read typed text leniently,
 * and rgbEntryColour packs three channels into one colour.
 */
#include "mouse/colour_entry.h"

#include <cstdio>

namespace qel::mouse {

ColourEdits colourEdits(std::uint32_t colour) {
  char hex[8];
  // Masking before formatting keeps the text at exactly six digits even with alpha set, e.g.
  // 0xFF12AB34 gives "12AB34"; the buffer holds six digits and the terminator.
  std::snprintf(hex, sizeof hex, "%06X", colour & 0xFFFFFFu);
  return {hex, std::to_string(colour >> 16 & 0xFF), std::to_string(colour >> 8 & 0xFF), std::to_string(colour & 0xFF)};
}

std::uint32_t hexEntryColour(std::string_view text, std::uint32_t fallback) {
  std::uint32_t value = 0;
  for (const char c : text) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      // One bad character discards the whole text, not only the digits after it: "12G4" gives the
      // fallback, not 0x12.
      return fallback & 0xFFFFFFu;
    }
    // Wrapping in 32 bits keeps the low 24 bits exact.
    value = value * 16u + digit;
  }
  return value & 0xFFFFFFu;
}

int channelEntry(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int value = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    digits = true;
    // Saturates instead of wrapping: anything above 255 ends as 255 anyway.
    if (value <= 255) value = value * 10 + (text[i] - '0');
  }
  // A blank text or a lone sign reads as 0.
  if (!digits) return 0;
  // "-5" becomes 255, but "-0" stays 0 because its value is zero.
  if (negative && value != 0) return 255;
  return value > 255 ? 255 : value;
}

std::uint32_t rgbEntryColour(std::string_view red, std::string_view green, std::string_view blue) {
  return static_cast<std::uint32_t>(channelEntry(red)) << 16 | static_cast<std::uint32_t>(channelEntry(green)) << 8 |
         static_cast<std::uint32_t>(channelEntry(blue));
}

}  // namespace qel::mouse
