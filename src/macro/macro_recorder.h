#pragma once
// The macro recorder: turns the key presses and releases of a recording into the
// events of a macro, each with the time until the next one as its delay.
//
// The page starts a recording with the loop mode the user chose, hands every key
// event of the grabbed keyboard to OnKeyMessage and acts on its answer: a key name
// adds a list row, "Error" (an event not recorded) does nothing, "Over" (the macro
// would not fit the device any more) stops the recording with "RecordWarn". On
// stop, every key still held gets its release (room for them is kept while
// recording), and storeRecording puts the events into the selected macro.
//
// Events: a press of a key not held records a press and holds the key; a release
// of a held key records a release. Auto-repeat, a second press of a held key, a
// release of a key not held (pressed before the recording began) and keys without
// a keyboard usage are not recorded. The newest event's delay is 20 ms until the
// next event arrives; delays are taken from the time of day (UTC), wrap at midnight
// and stop at 50 000 ms.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/key_translator.h"
#include "macro/macro_data.h"
#include "macro/macro_editor.h"
#include "platform/key_event_translation.h"

namespace qel::macro {

inline constexpr std::string_view kRecordErrorText = "Error";
inline constexpr std::string_view kRecordOverText = "Over";
// Language texts of the page: the recording stopped at the size limit; no macro selected.
inline constexpr std::string_view kRecordWarnMessage = "RecordWarn";
inline constexpr std::string_view kSelectMacroMessage = "SelMacro";

inline constexpr std::uint32_t kMaxRecordedDelay = 50000;
inline constexpr std::uint32_t kPlaceholderDelay = 20;
inline constexpr std::uint32_t kMillisecondsPerDay = 86'400'000;

// Milliseconds since midnight, UTC.
std::uint32_t utcMillisecondsOfDay();

class MacroRecorder {
 public:
  using Clock = std::function<std::uint32_t()>;  // milliseconds since midnight

  // keys must outlive the recorder.
  explicit MacroRecorder(const MacVkAndText& keys, Clock clock = utcMillisecondsOfDay);

  // Starts afresh (a running recording is dropped): no events, no keys held.
  void StartRecording(LoopOption loop);
  // Ends the recording and returns its events: repeat count 1, loop mode and the
  // per-kind counters 0 (storeRecording applies the loop mode).
  MacroData StopRecording();

  // Records one key event; returns the new event's name, "Error" or "Over".
  std::string OnKeyMessage(KeyMessage message, std::uint32_t scan);
  std::string OnKeyStroke(const KeyStroke& stroke) { return OnKeyMessage(stroke.message, stroke.scan); }

  bool recording() const { return recording_; }
  int recorded() const { return static_cast<int>(events_.num); }
  LoopOption loopOption() const { return loop_; }
  // The events so far (the last one with its 20 ms placeholder).
  const MacroData& events() const { return events_; }
  const std::vector<std::uint32_t>& heldKeys() const { return held_; }

  // The display name of a key by scan code, and of a stored event code.
  const std::string& KeyName(std::uint32_t scan) const { return keys_.KeyName(scan); }
  const std::string& eventKeyName(std::uint8_t usage) const { return keys_.KeyName(keys_.UsageToScan(usage)); }

 private:
  std::string error() const { return std::string(kRecordErrorText); }
  // The delay since the previous event, and the time of this one remembered.
  std::uint32_t takeDelay();
  // The events followed by a release of each held key, the latest pressed first.
  MacroData withReleases(const MacroData& events, const std::vector<std::uint32_t>& held) const;

  const MacVkAndText& keys_;
  Clock clock_;
  bool recording_ = false;
  bool over_ = false;
  LoopOption loop_ = LoopOption::Times;
  MacroData events_;
  std::vector<std::uint32_t> held_;
  std::uint32_t lastScan_ = 0;
  KeyMessage lastMessage_ = KeyMessage::KeyUp;
  bool haveLast_ = false;
  std::uint32_t lastTime_ = 0;
};

// The page's end of a recording: the recorded events replace the selected macro's,
// with the loop mode and a repeat count of 1, and the macro file is written.
EditStatus storeRecording(MacroEditor& editor, MacroStore& store, const MacroData& recorded, LoopOption loop);

}  // namespace qel::macro
