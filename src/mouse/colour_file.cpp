/*
 * Locates, reads and writes a picker's PopColor.ini. The path depends only on whether the mode is
 * the keyboard's, reading fills both eight-slot rows from their sections, and writing stores only
 * the user row.
 */
#include "mouse/colour_file.h"

#include <string>
#include <system_error>

#include "platform/debug_log.h"
#include "platform/ini_profile.h"
#include "platform/text.h"

namespace qel::mouse {

std::filesystem::path colourFilePath(const std::filesystem::path& programFolder, int mode) {
  return mode == kKeyboardColourMode ? programFolder / "res/KeyboardDock/KeyboardA/Config/PopColor.ini"
                                     : programFolder / "res/MouseDock/MouseA/Config/PopColor.ini";
}

ColourFile readColourFile(const std::filesystem::path& file) {
  ColourFile colours;
  for (int i = 0; i < kColourSlotCount; ++i) {
    const std::string key = std::to_string(i);
    // Read as 32-bit text numbers: values above 0x7FFFFFFF keep their bits.
    colours.fixed[static_cast<std::size_t>(i)] =
        static_cast<std::uint32_t>(parseLeadingInt(ini::readString(file, "Default", key)));
    colours.user[static_cast<std::size_t>(i)] =
        static_cast<std::uint32_t>(parseLeadingInt(ini::readString(file, "SelfDefine", key)));
  }
  return colours;
}

bool writeUserColours(const std::filesystem::path& file, const ColourSlots& user) {
  std::error_code error;
  // The error_code overload reports a failure instead of throwing; its result is not checked, so
  // the key writes below decide what is returned.
  std::filesystem::create_directories(file.parent_path(), error);
  bool ok = true;
  for (int i = 0; i < kColourSlotCount; ++i) {
    // Putting ok after the call still tries every slot after one fails; the result is true only
    // when all eight writes succeed.
    ok = ini::writeString(file, "SelfDefine", std::to_string(i), std::to_string(user[static_cast<std::size_t>(i)])) &&
         ok;
  }
  if (!ok) debugLog("colour picker: user colours not written to " + file.string());
  return ok;
}

}  // namespace qel::mouse
