/*
 * Turns the item editor's inputs into values: typed text becomes a number held to a limit, list
 * positions become event codes or statuses, and the make functions build the MacroEvent each kind
 * of item produces. limitEditorText and editorNumber both read the text through leadingNumber, so
 * they agree on what was typed.
 */
#include "macro/macro_item_editor.h"

#include <algorithm>

#include "platform/text.h"

namespace qel::macro {
namespace {

// Leading decimal digits after blanks, saturating instead of wrapping.
std::uint64_t leadingNumber(std::string_view text) {
  text = trimBlanks(text);
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    // Capping at ten times the largest 32-bit value keeps value * 10 from overflowing 64 bits
    // while staying above any uint32 limit, so "99999999999999999999" still counts as too large.
    value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), 0xFFFFFFFFull * 10);
  }
  return value;
}

}  // namespace

std::optional<std::string> limitEditorText(std::string_view text, std::uint32_t limit) {
  // Text without leading digits reads as 0 and may always stay.
  if (leadingNumber(text) <= limit) return std::nullopt;
  return std::to_string(limit);
}

std::uint32_t editorNumber(std::string_view text, std::uint32_t limit) {
  // "70000" with a limit of 65535 gives 65535.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(leadingNumber(text), limit));
}

std::optional<std::uint8_t> mouseCodeOfListIndex(int index) {
  // Index 0 is the left button; the upper bound is the distance to button 5, so index 4 is the
  // last valid one.
  if (index < 0 || index > code::kMouseButton5 - code::kMouseLeft) return std::nullopt;
  return static_cast<std::uint8_t>(code::kMouseLeft + index);
}

std::optional<std::uint8_t> moveStatusOfListIndex(int index) {
  if (index < 0 || index > status::kMoveRightDown - status::kMoveLeftUp) return std::nullopt;
  return static_cast<std::uint8_t>(status::kMoveLeftUp + index);
}

std::optional<std::uint8_t> scrollStatusOfListIndex(int index) {
  // Scroll statuses begin at 0, so the list index is the status itself.
  if (index < 0 || index > status::kScrollRight) return std::nullopt;
  return static_cast<std::uint8_t>(index);
}

std::uint8_t moveStatusOfDirections(bool right, bool down) {
  if (right) return down ? status::kMoveRightDown : status::kMoveRightUp;
  return down ? status::kMoveLeftDown : status::kMoveLeftUp;
}

MacroEvent makeKeyEvent(std::uint8_t eventCode, bool press, std::uint32_t delay) {
  return MacroEvent{press ? status::kPress : status::kRelease, eventCode, {}, delay};
}

MacroEvent makeMoveEvent(std::uint8_t moveStatus, std::uint16_t x, std::uint16_t y, std::uint32_t delay) {
  return MacroEvent{moveStatus, code::kMove, {x, y}, delay};
}

MacroEvent makeScrollEvent(std::uint8_t scrollStatus, std::uint16_t steps, std::uint32_t delay) {
  // The step count goes in the first extra value; the second stays 0.
  return MacroEvent{scrollStatus, code::kScroll, {steps, 0}, delay};
}

MacroEvent makeDelayEvent(std::uint32_t delay) { return MacroEvent{0, code::kDelay, {}, delay}; }

}  // namespace qel::macro
