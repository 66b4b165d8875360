#pragma once
// How an event appears in the page's event list: icon, mark and text. Key names come
// from the recorder's key translator, passed in as keyName.

#include <cstdint>
#include <functional>
#include <string>

#include "macro/macro_data.h"

namespace qel::macro {

enum class EventIcon { Keyboard, Mouse, Move, Dpi, Scroll };
enum class EventMark { None, KeyDown, KeyUp, LeftUp, LeftDown, RightUp, RightDown };

struct EventDisplay {
  EventIcon icon = EventIcon::Keyboard;
  EventMark mark = EventMark::None;
  std::string text;    // UTF-8
  std::string detail;  // the scroll step count, shown beside the text
};

// The display name of a keyboard usage (or of any code without a text of its own).
using KeyNameFn = std::function<std::string(std::uint8_t usage)>;

EventDisplay describeEvent(const MacroEvent& event, const KeyNameFn& keyName);

// "[←]:10,[↑]:5" and the other three directions; "[X]:error,[Y]:error" for a status
// that is no direction.
std::string formatMoveText(std::uint8_t status, std::uint32_t x, std::uint32_t y);
// "%d ms".
std::string formatDelay(std::uint32_t delay);

}  // namespace qel::macro
