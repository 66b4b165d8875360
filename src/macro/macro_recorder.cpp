/*
 * Turns a live stream of key presses and releases into macro events and hands the finished macro
 * to the selected macro's working copy. StartRecording clears all state. Each OnKeyMessage call
 * first filters the event and then builds a trial copy of the events. The trial is accepted only
 * if it still fits the device once a release is added for every key held. StopRecording appends
 * those releases and fills the fixed header fields. storeRecording copies the result into the
 * store's working copy and leaves the loop mode to the editor.
 */
#include "macro/macro_recorder.h"

#include <algorithm>
#include <chrono>

#include "knowledge/key_codes.h"
#include "macro/macro_events.h"
#include "macro/macro_image.h"
#include "macro/macro_store.h"
#include "platform/debug_log.h"

namespace qel::macro {

// Subtracts the start of the current UTC day from the time, cut to milliseconds, so the result
// stays in 0..86 399 999 and fits a uint32.
std::uint32_t utcMillisecondsOfDay() {
  using namespace std::chrono;
  const auto now = time_point_cast<milliseconds>(system_clock::now());
  const auto sinceMidnight = now - floor<days>(now);
  return static_cast<std::uint32_t>(sinceMidnight.count());
}

MacroRecorder::MacroRecorder(const MacVkAndText& keys, Clock clock) : keys_(keys), clock_(std::move(clock)) {
  // An empty Clock would throw when called; falling back to the system clock lets takeDelay always
  // call clock_.
  if (!clock_) clock_ = utcMillisecondsOfDay;
}

void MacroRecorder::StartRecording(LoopOption loop) {
  events_.clear();
  held_.clear();
  loop_ = loop;
  over_ = false;
  // A pair left from an earlier recording would swallow this one's first key.
  haveLast_ = false;
  recording_ = true;
}

MacroData MacroRecorder::StopRecording() {
  recording_ = false;
  // A key still down when the recording ends would stay pressed every time the
  // macro plays; OnKeyMessage kept room for these releases.
  events_ = withReleases(events_, held_);
  held_.clear();
  // events_ keeps the appended releases, so recorded() and events() include them after the stop.
  MacroData result = events_;
  result.rptType = 0;
  result.macRpt = 1;
  result.numXY = 0;
  result.numWhl = 0;
  result.numCpi = 0;
  result.numMedia = 0;
  return result;
}

MacroData MacroRecorder::withReleases(const MacroData& events, const std::vector<std::uint32_t>& held) const {
  MacroData closed = events;
  // Walks held from its back, so the key pressed last is released first: held {A, B} gives release
  // B, then release A. It stops at kMaxEvents rather than write past the table, and it leaves the
  // events passed in unchanged.
  for (auto key = held.rbegin(); key != held.rend() && closed.num < kMaxEvents; ++key) {
    const auto usage = static_cast<std::uint8_t>(keys_.ScanToUsage(*key));
    closed.setEvent(closed.num, MacroEvent{status::kRelease, usage, {}, kPlaceholderDelay});
    ++closed.num;
  }
  return closed;
}

std::uint32_t MacroRecorder::takeDelay() {
  const std::uint32_t now = clock_();
  // Wraps past midnight: last 86 399 900, now 100 gives -86 399 800 + 86 400 000 = 200 ms. Long
  // pauses are then clamped to 50 000 ms.
  std::int64_t delta = static_cast<std::int64_t>(now) - static_cast<std::int64_t>(lastTime_);
  if (delta < 0) delta += kMillisecondsPerDay;
  lastTime_ = now;
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(delta, 0, kMaxRecordedDelay));
}

std::string MacroRecorder::OnKeyMessage(KeyMessage message, std::uint32_t scan) {
  if (!recording_) return error();
  if (over_) return std::string(kRecordOverText);
  // Only the last accepted event is compared, so a repeated press after another key's event passes
  // here and is caught by the held check below.
  if (haveLast_ && scan == lastScan_ && message == lastMessage_) return error();  // auto-repeat, double release

  const std::uint32_t usage = keys_.ScanToUsage(scan);
  if (usage == kNoUsage) {
    debugLog("macro recorder: scan code " + std::to_string(scan) + " has no keyboard usage; not recorded");
    return error();
  }
  const auto held = std::find(held_.begin(), held_.end(), scan);
  const bool press = isKeyDownMessage(message);
  if (press && held != held_.end()) return error();   // the key is down already
  if (!press && held == held_.end()) return error();  // its press was not recorded
  // The event is recorded only when the macro, with releases for every key then
  // still held, fits the device: a recording stopped here must still end cleanly.
  std::vector<std::uint32_t> heldAfter = held_;
  if (press) {
    heldAfter.push_back(scan);
  } else {
    // The iterator belongs to held_, so its offset is carried over to the copy instead.
    heldAfter.erase(heldAfter.begin() + (held - held_.begin()));
  }
  // The clock is read even when the event turns out not to fit; over_ then blocks every later
  // event anyway.
  const std::uint32_t delay = takeDelay();
  MacroData candidate = events_;
  const std::size_t i = candidate.num;
  // Strictly less, so the new event plus one release per key held afterwards (the new key included
  // on a press) still fit within kMaxEvents.
  if (i + heldAfter.size() < kMaxEvents) {
    // The time measured now is the gap since the previous event, so it replaces that event's 20 ms
    // placeholder; the new event keeps the placeholder until the next one arrives.
    if (i > 0) candidate.macDly[i - 1] = delay;
    candidate.setEvent(
        i,
        MacroEvent{press ? status::kPress : status::kRelease, static_cast<std::uint8_t>(usage), {}, kPlaceholderDelay});
    candidate.num = static_cast<std::uint16_t>(i + 1);
  }
  const MacroData closed = withReleases(candidate, heldAfter);
  // An unchanged count means the slot check failed; otherwise the byte size of the closed version
  // decides. Either way over_ sticks until the next StartRecording.
  if (candidate.num == i || imageSizeOfEvents(closed, closed.num) > kMaxImageSize) {
    debugLog("macro recorder: event " + std::to_string(i) + " would not fit the device; recording ends");
    over_ = true;
    return std::string(kRecordOverText);
  }
  // State changes only after both checks, so a refused event leaves events, held keys and the
  // auto-repeat memory as they were.
  events_ = candidate;
  held_ = std::move(heldAfter);
  lastScan_ = scan;
  lastMessage_ = message;
  haveLast_ = true;
  return keys_.KeyName(scan);
}

EditStatus storeRecording(MacroEditor& editor, MacroStore& store, const MacroData& recorded, LoopOption loop) {
  // A negative group or macro index means nothing is selected; the working copy is then left
  // untouched.
  if (editor.selection().group < 0 || editor.selection().macro < 0) return EditStatus::NothingSelected;
  store.workingCopy().data = recorded;
  return editor.SetLoopMode(loop, 1);
}

}  // namespace qel::macro
