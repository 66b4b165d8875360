/*
 * Keeps the picker popup's state. The constructor loads both colour rows from the mode's file;
 * clicks select a fixed or user slot, and palette, hex and RGB input all pass through take, which
 * makes the colour current and opaque and copies it into a selected user slot. Selecting a fixed
 * slot clears the user selection and the reverse, so at most one slot is selected. accept writes
 * only the user row back and builds the owner's message.
 */
#include "mouse/colour_picker.h"

#include "messaging/messages.h"

namespace qel::mouse {
namespace {

// The slot digit behind a control name prefix; -1 unless it is exactly one digit 0-7.
int slotOf(std::string_view name, std::string_view prefix) {
  // The length check rejects "def_color10" and a bare "def_color"; "cust_color3" gives 3,
  // "cust_color8" gives -1.
  if (!name.starts_with(prefix) || name.size() != prefix.size() + 1) return -1;
  const char digit = name.back();
  return digit >= '0' && digit < '0' + kColourSlotCount ? digit - '0' : -1;
}

}  // namespace

ColourPicker::ColourPicker(std::filesystem::path colourFile, int mode, std::uint32_t initialColour)
    : file_(std::move(colourFile)), mode_(mode), current_(initialColour | kOpaque), edits_(colourEdits(initialColour)) {
  const ColourFile colours = readColourFile(file_);
  fixed_ = colours.fixed;
  user_ = colours.user;
}

bool ColourPicker::click(std::string_view controlName) {
  if (const int slot = slotOf(controlName, "def_color"); slot >= 0) {
    selectFixed(slot);
    return true;
  }
  if (const int slot = slotOf(controlName, "cust_color"); slot >= 0) {
    selectUser(slot);
    return true;
  }
  return false;
}

void ColourPicker::selectFixed(int slot) {
  if (slot < 0 || slot >= kColourSlotCount) return;
  selectedFixed_ = slot;
  selectedUser_ = -1;
  current_ = fixed_[static_cast<std::size_t>(slot)] | kOpaque;
  edits_ = colourEdits(current_);
}

void ColourPicker::selectUser(int slot) {
  if (slot < 0 || slot >= kColourSlotCount) return;
  selectedUser_ = slot;
  selectedFixed_ = -1;
  current_ = user_[static_cast<std::size_t>(slot)] | kOpaque;
  edits_ = colourEdits(current_);
}

void ColourPicker::take(std::uint32_t colour) {
  current_ = colour | kOpaque;
  // A selected fixed slot is never overwritten; only a user slot takes an edited colour.
  if (selectedUser_ >= 0) user_[static_cast<std::size_t>(selectedUser_)] = current_;
  edits_ = colourEdits(current_);
}

std::uint32_t ColourPicker::selectedColour() const {
  // The selected slot's stored colour is the fallback for a bad hex text; hexEntryColour keeps
  // only its low 24 bits, so a stored alpha does not matter.
  if (selectedFixed_ >= 0) return fixed_[static_cast<std::size_t>(selectedFixed_)];
  if (selectedUser_ >= 0) return user_[static_cast<std::size_t>(selectedUser_)];
  return current_;
}

void ColourPicker::paletteChanged(std::uint32_t colour) { take(colour); }

void ColourPicker::hexTyped(std::string_view text) { take(hexEntryColour(text, selectedColour())); }

void ColourPicker::rgbTyped(std::string_view red, std::string_view green, std::string_view blue) {
  take(rgbEntryColour(red, green, blue));
}

WindowMessage ColourPicker::accept() {
  // The owner's message is built whether or not this write succeeds.
  writeUserColours(file_, user_);
  return WindowMessage{msg::kPopColorOk, mode_, static_cast<std::int64_t>(current_), {}};
}

}  // namespace qel::mouse
