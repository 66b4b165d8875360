#pragma once
// The colour picker's state, without its window: eight fixed and eight user
// colours from the mode's colour file, the selected slot, the current colour and
// what the edits show. The popup ("PopColorWnd") binds its controls to this:
//   "def_color%d" / "cust_color%d"  -> click(name), then paint the palette with paletteColour()
//   palette "colorchanged"         -> paletteChanged(colour)
//   "colorHex" killfocus/return    -> hexTyped(text)
//   "colorR/G/B" killfocus/return  -> rgbTyped(r, g, b)
//   "popok"                        -> accept(): send its message to the owner, close
//   "popcancel"                    -> close (nothing is saved)
// After each call, edits() and the slot colours say what to show.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "messaging/message_hub.h"
#include "mouse/colour_entry.h"
#include "mouse/colour_file.h"

namespace qel::mouse {

inline constexpr std::uint32_t kOpaque = 0xFF000000u;

class ColourPicker {
 public:
  // Reads the colour file; the edits show the initial colour's low 24 bits.
  ColourPicker(std::filesystem::path colourFile, int mode, std::uint32_t initialColour);

  int mode() const { return mode_; }
  const ColourSlots& fixedColours() const { return fixed_; }
  const ColourSlots& userColours() const { return user_; }
  int selectedFixed() const { return selectedFixed_; }      // -1 when none
  int selectedUser() const { return selectedUser_; }        // -1 when none
  std::uint32_t currentColour() const { return current_; }  // alpha 0xFF
  std::uint32_t paletteColour() const { return current_; }
  const ColourEdits& edits() const { return edits_; }

  // "def_color" or "cust_color" followed by a digit 0-7 selects that slot and makes
  // its colour the current one; false for any other name.
  bool click(std::string_view controlName);
  void selectFixed(int slot);
  void selectUser(int slot);

  // The palette picked a colour: it becomes current, and the selected user slot's.
  void paletteChanged(std::uint32_t colour);
  // Typed colours (see colour_entry.h); the result becomes current, and the
  // selected user slot's.
  void hexTyped(std::string_view text);
  void rgbTyped(std::string_view red, std::string_view green, std::string_view blue);

  // "popok": writes the user colours to the colour file and gives the message for
  // the owner (2025, wParam = mode, lParam = the current colour).
  WindowMessage accept();

 private:
  void take(std::uint32_t colour);
  std::uint32_t selectedColour() const;

  std::filesystem::path file_;
  int mode_;
  ColourSlots fixed_{};
  ColourSlots user_{};
  int selectedFixed_ = -1;
  int selectedUser_ = -1;
  std::uint32_t current_;
  ColourEdits edits_;
};

}  // namespace qel::mouse
