/*
 * Turns a stored macro event into what a row of the event list shows. describeEvent picks the icon
 * and text from the event's code, takes the mark from its status, and fills the detail with the
 * step count for scrolls. Move, lighting and scroll texts come from helpers keyed on the status.
 * Any code without a text of its own goes to the caller's keyName function. formatMoveText and
 * formatDelay also serve on their own for the same texts.
 */
#include "macro/macro_event_text.h"

#include <cstdio>

namespace qel::macro {
namespace {

// Only press, release and the four move statuses get a mark; every other status, such as a
// lighting step, shows none.
EventMark markOf(std::uint8_t eventStatus) {
  switch (eventStatus) {
    case status::kPress:
      return EventMark::KeyDown;
    case status::kRelease:
      return EventMark::KeyUp;
    case status::kMoveLeftUp:
      return EventMark::LeftUp;
    case status::kMoveLeftDown:
      return EventMark::LeftDown;
    case status::kMoveRightUp:
      return EventMark::RightUp;
    case status::kMoveRightDown:
      return EventMark::RightDown;
    default:
      return EventMark::None;
  }
}

std::string lightingText(std::uint8_t eventStatus) {
  // A status outside the three lighting values shows an error text instead of a number.
  if (eventStatus < status::kLighting0 || eventStatus > status::kLighting2) return "[LED0/1/2]:error";
  const int led = eventStatus - status::kLighting0;
  // The LED number is the status's distance from kLighting0, so kLighting0 gives "LED  0 " with a
  // trailing space, while the next two give "LED  1" and "LED  2" without one.
  return "LED  " + std::to_string(led) + (eventStatus == status::kLighting0 ? " " : "");
}

std::string scrollText(std::uint8_t eventStatus) {
  switch (eventStatus) {
    case status::kScrollUp:
      return "ScrollUp";
    case status::kScrollDown:
      return "ScrollDown";
    case status::kScrollLeft:
      return "ScrollLeft";
    case status::kScrollRight:
      return "ScrollRight";
    // An unrecognised direction still shows a scroll text; the step count appears separately as
    // the detail.
    default:
      return "Scroll";
  }
}

}  // namespace

std::string formatMoveText(std::uint8_t moveStatus, std::uint32_t x, std::uint32_t y) {
  const char* format = nullptr;
  // Each direction picks a format whose two %u fields take x, then y. A status that is no
  // direction returns the error text before any formatting.
  switch (moveStatus) {
    case status::kMoveLeftUp:
      format = "[←]:%u,[↑]:%u";
      break;
    case status::kMoveLeftDown:
      format = "[←]:%u,[↓]:%u";
      break;
    case status::kMoveRightUp:
      format = "[→]:%u,[↑]:%u";
      break;
    case status::kMoveRightDown:
      format = "[→]:%u,[↓]:%u";
      break;
    default:
      return "[X]:error,[Y]:error";
  }
  // The longest result is about 33 bytes: two three-byte UTF-8 arrows plus two ten-digit values.
  // snprintf truncates rather than overruns.
  char text[64];
  std::snprintf(text, sizeof text, format, x, y);
  return text;
}

std::string formatDelay(std::uint32_t delay) { return std::to_string(delay) + " ms"; }

EventDisplay describeEvent(const MacroEvent& event, const KeyNameFn& keyName) {
  EventDisplay display;
  // A scroll's status is its direction, not a press or a move.
  if (event.code != code::kScroll) display.mark = markOf(event.status);
  switch (event.code) {
    case code::kDelay:
      display.text = "[Delay]";
      break;
    case code::kMouseLeft:
      display.icon = EventIcon::Mouse;
      display.text = "Left Click";
      break;
    case code::kMouseMiddle:
      display.icon = EventIcon::Mouse;
      display.text = "Middle Click";
      break;
    case code::kMouseRight:
      display.icon = EventIcon::Mouse;
      display.text = "Right Click";
      break;
    case code::kMouseButton4:
    // Buttons 4 and 5 get the mouse icon but no name of their own.
    case code::kMouseButton5:
      display.icon = EventIcon::Mouse;
      display.text = "Unknown Key";
      break;
    case code::kMove:
      display.icon = EventIcon::Move;
      display.text = formatMoveText(event.status, event.extra[0], event.extra[1]);
      break;
    case code::kDpi:
      display.icon = EventIcon::Dpi;
      display.text = "[DPI]:400 ";
      break;
    case code::kLighting:
      display.text = lightingText(event.status);
      break;
    case code::kScroll:
      display.icon = EventIcon::Scroll;
      display.text = scrollText(event.status);
      display.detail = std::to_string(event.extra[0]);
      break;
    default:
      // Keyboard usages and every other unlisted code land here and keep the default Keyboard
      // icon. Without a keyName function the text is "Unknown Key".
      display.text = keyName ? keyName(event.code) : std::string("Unknown Key");
      break;
  }
  return display;
}

}  // namespace qel::macro
