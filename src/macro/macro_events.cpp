/*
 * Edits the event list of a MacroData block in place, keeping its per-kind counters and lighting
 * step records in step. Insert, replace and delete shift events through data.event and
 * data.setEvent. withCounter raises or lowers the counter that matches the old or new code.
 * Deleting a lighting event also removes its step record and renumbers the later lighting events
 * that point past it. The size helpers measure a prefix of events with the real device image
 * builder and grade the result against the device limits.
 */
#include "macro/macro_events.h"

#include <algorithm>

#include "macro/macro_image.h"

namespace qel::macro {
namespace {

// The counter of events with this code, if the block keeps one.
template <typename Fn>
void withCounter(MacroData& data, std::uint8_t eventCode, Fn change) {
  switch (eventCode) {
    case code::kMove:
      change(data.numXY);
      break;
    case code::kWheel:
      change(data.numWhl);
      break;
    case code::kDpi:
      change(data.numCpi);
      break;
    case code::kMedia:
      change(data.numMedia);
      break;
    case code::kLighting:
      change(data.numLed);
      break;
    // Any other code has no counter in the block and changes nothing.
    default:
      break;
  }
}

void countUp(MacroData& data, std::uint8_t eventCode) {
  withCounter(data, eventCode, [](auto& counter) { ++counter; });
}

// Counters read from a file start at 0, so they must not wrap below it.
void countDown(MacroData& data, std::uint8_t eventCode) {
  withCounter(data, eventCode, [](auto& counter) {
    if (counter > 0) --counter;
  });
}

void removeLightingStep(MacroData& data, std::size_t removedEvent) {
  // A lighting event's first extra value is the index of its step record. An index at or past
  // kMaxLightingSteps has no record to remove.
  const std::size_t record = data.extVal[removedEvent][0];
  if (record >= kMaxLightingSteps) return;
  // Later records move down one place and the final slot is reset. For example, removing record 2
  // moves 3 into 2 and 4 into 3, then clears the last entry.
  std::move(data.lightingSteps.begin() + static_cast<std::ptrdiff_t>(record) + 1, data.lightingSteps.end(),
            data.lightingSteps.begin() + static_cast<std::ptrdiff_t>(record));
  data.lightingSteps.back() = LightingStep{};
  // Other lighting events that point above the removed record now point one lower. The removed
  // event itself is skipped, because it is shifted out next.
  for (std::size_t i = 0; i < data.num; ++i) {
    if (i != removedEvent && data.macVal[i] == code::kLighting && data.extVal[i][0] > record) --data.extVal[i][0];
  }
}

}  // namespace

EventChange insertEvent(MacroData& data, std::size_t position, const MacroEvent& event) {
  // Capacity is checked before the position, so a full block reports Full even for a bad position.
  if (data.num >= kMaxEvents) return EventChange::Full;
  if (position > data.num) return EventChange::BadIndex;
  // Insertion creates no step record, so a lighting event would have nothing to point at.
  if (event.code == code::kLighting) return EventChange::Unsupported;
  // Copies from the end down to position so that no event is overwritten before it moves. A
  // position equal to num appends.
  for (std::size_t i = data.num; i > position; --i) data.setEvent(i, data.event(i - 1));
  data.setEvent(position, event);
  ++data.num;
  countUp(data, event.code);
  return EventChange::Done;
}

EventChange replaceEvent(MacroData& data, std::size_t index, const MacroEvent& event) {
  if (index >= data.num) return EventChange::BadIndex;
  const std::uint8_t oldCode = data.macVal[index];
  // Lighting can only replace lighting, and only be replaced by lighting, because no step record
  // is made or removed here.
  if ((oldCode == code::kLighting) != (event.code == code::kLighting)) return EventChange::Unsupported;
  // Counters move only when the code changes, so replacing one move with another leaves numXY as
  // it was.
  if (event.code != oldCode) {
    countDown(data, oldCode);
    countUp(data, event.code);
  }
  data.setEvent(index, event);
  return EventChange::Done;
}

EventChange deleteEvent(MacroData& data, std::size_t index) {
  if (index >= data.num) return EventChange::BadIndex;
  const std::uint8_t removedCode = data.macVal[index];
  countDown(data, removedCode);
  // The step record goes before the shift, while extVal[index] still names it.
  if (removedCode == code::kLighting) removeLightingStep(data, index);
  for (std::size_t i = index; i + 1 < data.num; ++i) data.setEvent(i, data.event(i + 1));
  --data.num;
  // Clears the slot freed at the old end so no stale copy of the last event stays behind.
  data.setEvent(data.num, MacroEvent{});
  return EventChange::Done;
}

std::size_t imageSizeOfEvents(const MacroData& stored, std::size_t count) {
  MacroData head = stored;
  // Measures only a prefix. A copy has num cut to count, to the stored num and to kMaxEvents, and
  // is then built into an image.
  head.num = static_cast<std::uint16_t>(std::min<std::size_t>({count, stored.num, kMaxEvents}));
  return BuildDeviceImage(head).size;
}

ImageSizeLevel imageSizeLevel(std::size_t imageSize) {
  // The comparisons are strict: exactly 460 bytes still Fits, and exactly kMaxImageSize is Near,
  // not Over.
  if (imageSize > kMaxImageSize) return ImageSizeLevel::Over;
  if (imageSize > kImageWarnSize) return ImageSizeLevel::Near;
  return ImageSizeLevel::Fits;
}

}  // namespace qel::macro
