#pragma once
// Typing a colour into the picker: the hexadecimal edit "colorHex" and the three
// decimal edits "colorR", "colorG", "colorB". Colours here are 24-bit 0xRRGGBB.

#include <cstdint>
#include <string>
#include <string_view>

namespace qel::mouse {

struct ColourEdits {
  std::string hex;  // "%06X"
  std::string red;  // decimal
  std::string green;
  std::string blue;

  bool operator==(const ColourEdits&) const = default;
};

// What the edits show for a colour (its low 24 bits).
ColourEdits colourEdits(std::uint32_t colour);

// The hexadecimal edit: every character must be a hexadecimal digit (either case);
// more than six digits keep the low 24 bits. Any other character gives fallback's
// low 24 bits. An empty text is 0.
std::uint32_t hexEntryColour(std::string_view text, std::uint32_t fallback);

// One decimal edit: read as an integer (leading blanks and a sign allowed, reading
// stops at the first non-digit); no digits reads as 0; a value outside 0 ... 255,
// negative included, becomes 255.
int channelEntry(std::string_view text);
// red x 65536 + green x 256 + blue, each by channelEntry.
std::uint32_t rgbEntryColour(std::string_view red, std::string_view green, std::string_view blue);

}  // namespace qel::mouse
