#pragma once
// Changes to the events of an event block that keep the per-kind counters and the
// lighting step records in step. Used by the editor; the recorder appends directly.

#include <cstddef>
#include <cstdint>

#include "macro/macro_data.h"

namespace qel::macro {

enum class EventChange {
  Done,
  Full,         // the block already holds 500 events
  BadIndex,     // no event (or insert position) there
  Unsupported,  // lighting steps come with a record of their own and cannot be placed here
};

// Puts event at position (0..num), moving the events from there one place up.
EventChange insertEvent(MacroData& data, std::size_t position, const MacroEvent& event);
// Replaces the event at index (below num).
EventChange replaceEvent(MacroData& data, std::size_t index, const MacroEvent& event);
// Removes the event at index (below num); later events move down and the freed slot is
// cleared. A lighting event takes its step record with it, and later lighting events
// point one record lower.
EventChange deleteEvent(MacroData& data, std::size_t index);

// The recorder's estimate of the device image size of events 0..count-1 (it misses
// some record forms; the image builder has the exact size).
std::size_t estimateImageSize(const MacroData& data, std::size_t count);
// Above this estimate the page warns that the macro may not fit the device.
inline constexpr std::size_t kImageWarnSize = 500;

}  // namespace qel::macro
