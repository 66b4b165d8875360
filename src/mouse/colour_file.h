#pragma once
// The colour picker's file of fixed and user colours ("PopColor.ini"): section
// "Default" keys "0" ... "7" the fixed colours, section "SelfDefine" keys "0" ...
// "7" the user colours, each an unsigned decimal 0xAARRGGBB. The keyboard's and
// the mouse's pickers keep one file each.

#include <array>
#include <cstdint>
#include <filesystem>

namespace qel::mouse {

inline constexpr int kColourSlotCount = 8;
// The mode of a picker opened by the keyboard page; any other mode is the mouse's.
inline constexpr int kKeyboardColourMode = 2;

using ColourSlots = std::array<std::uint32_t, kColourSlotCount>;

struct ColourFile {
  ColourSlots fixed{};
  ColourSlots user{};
};

// "res/KeyboardDock/KeyboardA/Config/PopColor.ini" for mode 2, otherwise
// "res/MouseDock/MouseA/Config/PopColor.ini", below the program folder.
std::filesystem::path colourFilePath(const std::filesystem::path& programFolder, int mode);

// A missing file or key reads as 0 (black without alpha).
ColourFile readColourFile(const std::filesystem::path& file);
// Writes the user colours as "%u"; creates the file (and its folder) when missing.
bool writeUserColours(const std::filesystem::path& file, const ColourSlots& user);

}  // namespace qel::mouse
