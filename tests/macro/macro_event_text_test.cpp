/*
 * Checks how macro events are shown in the list and how the item editor reads its inputs. The
 * first test walks a table of events through describeEvent with a stub key namer and compares
 * icon, mark, main text and detail. The other two tests pin the editor helpers: clipping typed
 * numbers to their limits, parsing numbers out of text, mapping list rows and direction flags to
 * statuses, and building events from editor values.
 */
#include "macro/macro_event_text.h"

#include <gtest/gtest.h>

#include "macro/macro_item_editor.h"

namespace qel::macro {
namespace {

// One row of the table: an event given as {status, code, {extra a, extra b}, delay} and what
// describeEvent must return for it.
struct TextCase {
  MacroEvent event;
  EventIcon icon;
  EventMark mark;
  const char* text;
  const char* detail;
};

TEST(MacroEventText, EveryKindHasItsIconMarkAndText) {
  // Only usage 4 gets a real name; every other code reaching the namer comes back as "Unknown
  // Key". That makes visible which rows are named by the translator rather than by describeEvent
  // itself.
  const KeyNameFn keyName = [](std::uint8_t usage) { return usage == 4 ? std::string("A") : "Unknown Key"; };
  // The status picks the mark. For keys and buttons 1 is KeyDown and 2 is KeyUp. For moves 3 to 6
  // pick the two arrows, and any other status gives the error text. For scrolls the status picks
  // the direction, and the first extra value becomes the detail.
  const TextCase cases[] = {
      {{0, code::kDelay, {}, 5}, EventIcon::Keyboard, EventMark::None, "[Delay]", ""},
      {{1, 4, {}, 5}, EventIcon::Keyboard, EventMark::KeyDown, "A", ""},
      {{2, 4, {}, 5}, EventIcon::Keyboard, EventMark::KeyUp, "A", ""},
      {{1, code::kMouseLeft, {}, 5}, EventIcon::Mouse, EventMark::KeyDown, "Left Click", ""},
      {{2, code::kMouseMiddle, {}, 5}, EventIcon::Mouse, EventMark::KeyUp, "Middle Click", ""},
      {{1, code::kMouseRight, {}, 5}, EventIcon::Mouse, EventMark::KeyDown, "Right Click", ""},
      {{1, code::kMouseButton5, {}, 5}, EventIcon::Mouse, EventMark::KeyDown, "Unknown Key", ""},
      {{3, code::kMove, {10, 5}, 0}, EventIcon::Move, EventMark::LeftUp, "[←]:10,[↑]:5", ""},
      {{4, code::kMove, {1, 2}, 0}, EventIcon::Move, EventMark::LeftDown, "[←]:1,[↓]:2", ""},
      {{5, code::kMove, {65535, 0}, 0}, EventIcon::Move, EventMark::RightUp, "[→]:65535,[↑]:0", ""},
      {{6, code::kMove, {7, 8}, 0}, EventIcon::Move, EventMark::RightDown, "[→]:7,[↓]:8", ""},
      {{9, code::kMove, {7, 8}, 0}, EventIcon::Move, EventMark::None, "[X]:error,[Y]:error", ""},
      {{0, code::kDpi, {}, 0}, EventIcon::Dpi, EventMark::None, "[DPI]:400 ", ""},
      {{13, code::kLighting, {0, 0}, 0}, EventIcon::Keyboard, EventMark::None, "LED  0 ", ""},
      {{15, code::kLighting, {1, 0}, 0}, EventIcon::Keyboard, EventMark::None, "LED  2", ""},
      {{12, code::kLighting, {1, 0}, 0}, EventIcon::Keyboard, EventMark::None, "[LED0/1/2]:error", ""},
      {{0, code::kScroll, {3, 0}, 0}, EventIcon::Scroll, EventMark::None, "ScrollUp", "3"},
      {{1, code::kScroll, {1, 0}, 0}, EventIcon::Scroll, EventMark::None, "ScrollDown", "1"},
      {{3, code::kScroll, {127, 0}, 0}, EventIcon::Scroll, EventMark::None, "ScrollRight", "127"},
      // Codes without a kind of their own are named by the key translator.
      {{1, 240, {}, 0}, EventIcon::Keyboard, EventMark::KeyDown, "Unknown Key", ""},
      {{2, 255, {}, 0}, EventIcon::Keyboard, EventMark::KeyUp, "Unknown Key", ""},
  };
  // Each failure message carries the expected text, so a failing row can be told apart in the
  // output.
  for (const auto& c : cases) {
    const auto display = describeEvent(c.event, keyName);
    EXPECT_EQ(display.icon, c.icon) << c.text;
    EXPECT_EQ(display.mark, c.mark) << c.text;
    EXPECT_EQ(display.text, c.text);
    EXPECT_EQ(display.detail, c.detail) << c.text;
  }
  // The delay is written as the bare number followed by " ms", with no thousands separator.
  EXPECT_EQ(formatDelay(50000), "50000 ms");
}

// limitEditorText returns replacement text only when the typed value is above the maximum. Text
// within range, or empty text, gives no replacement.
TEST(MacroItemEditor, LimitsWhileTyping) {
  EXPECT_EQ(limitEditorText("50001", kMaxEditorDelay), "50000");
  // A number far beyond any integer range is still clipped to the maximum and not rejected.
  EXPECT_EQ(limitEditorText("99999999999999999999", kMaxEditorDelay), "50000");
  EXPECT_FALSE(limitEditorText("50000", kMaxEditorDelay));
  EXPECT_FALSE(limitEditorText("", kMaxEditorDelay));
  EXPECT_EQ(limitEditorText("65536", kMaxMoveDistance), "65535");
  EXPECT_EQ(limitEditorText("128", kMaxScrollSteps), "127");
  // editorNumber reads the leading digits and ignores any suffix. It gives 0 for text without
  // digits and clamps to the maximum, so 70000 becomes 65535.
  EXPECT_EQ(editorNumber("12ms", kMaxEditorDelay), 12u);
  EXPECT_EQ(editorNumber("x", kMaxEditorDelay), 0u);
  EXPECT_EQ(editorNumber("70000", kMaxMoveDistance), 65535u);
}

// List rows run from 0. Any row outside a list, negative or too large, gives no value.
TEST(MacroItemEditor, ListsAndDirections) {
  EXPECT_EQ(mouseCodeOfListIndex(0), code::kMouseLeft);
  EXPECT_EQ(mouseCodeOfListIndex(4), code::kMouseButton5);
  EXPECT_FALSE(mouseCodeOfListIndex(5));
  EXPECT_EQ(moveStatusOfListIndex(3), status::kMoveRightDown);
  EXPECT_FALSE(moveStatusOfListIndex(-1));
  EXPECT_EQ(scrollStatusOfListIndex(2), status::kScrollLeft);
  EXPECT_FALSE(scrollStatusOfListIndex(4));
  // The first flag picks right over left and the second picks down over up.
  EXPECT_EQ(moveStatusOfDirections(false, false), status::kMoveLeftUp);
  EXPECT_EQ(moveStatusOfDirections(false, true), status::kMoveLeftDown);
  EXPECT_EQ(moveStatusOfDirections(true, false), status::kMoveRightUp);
  EXPECT_EQ(moveStatusOfDirections(true, true), status::kMoveRightDown);
  // The builders keep the argument order (status, first value, second value, delay). A key built
  // with pressed false gets status 2, the release status shown in the event text table.
  EXPECT_EQ(makeMoveEvent(status::kMoveLeftUp, 10, 5, 3), (MacroEvent{3, code::kMove, {10, 5}, 3}));
  EXPECT_EQ(makeScrollEvent(status::kScrollDown, 3, 20), (MacroEvent{1, code::kScroll, {3, 0}, 20}));
  EXPECT_EQ(makeKeyEvent(4, false, 20), (MacroEvent{2, 4, {}, 20}));
}

}  // namespace
}  // namespace qel::macro
