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

// The size of the device image of events 0..count-1, from the image builder
// itself: an estimate of its own would drift from the real record forms.
std::size_t imageSizeOfEvents(const MacroData& stored, std::size_t count);

// How the size of a macro's image compares with what the device holds.
enum class ImageSizeLevel {
  Fits,
  Near,  // above kImageWarnSize: the page warns before the macro stops fitting
  Over,  // above kMaxImageSize: the device cannot take it
};
ImageSizeLevel imageSizeLevel(std::size_t imageSize);
inline constexpr std::size_t kImageWarnSize = 460;

}  // namespace qel::macro
