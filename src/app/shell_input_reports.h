#pragma once
// What a reader thread does with one input report of its entry: it follows the
// device's online state (asking the main window for a status poll), shows mouse
// buttons, and queues mouse-button and scroll-knob events for the dispatcher.
// Runs on the reader threads; everything it shares is atomic, locked, or reaches
// the UI thread through the message hub.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/shell_device_events.h"
#include "device/link_state.h"
#include "messaging/message_hub.h"

namespace qel::shell {

// The functions the current keyboard profile gives the scroll knob's two directions
// (kept by the keyboard page; 0 = none).
struct KnobFunctions {
  std::atomic<int> up{0};
  std::atomic<int> down{0};
};

// The device event the knob's function queues: codes 306-309 and 319-322 an event of
// kind 3 (value = steps), 312-314 one of kind 2 (value -1); other codes nothing.
std::optional<DeviceEvent> knobEvent(std::int32_t deviceIndex, int functionCode, int steps);

// The catalogue facts a reader needs, copied once (the catalogue is not shared).
struct EntryTraits {
  int devType = 0;           // 1 mouse, 2 keyboard
  bool fixedStatus = false;  // the catalogue's USB flag: reports carry no status; online once
};

class InputReportProcessor {
 public:
  InputReportProcessor(device::LinkState& state, DeviceEventQueue& queue, MessageHub& hub, WindowId window,
                       std::vector<EntryTraits> traits, const KnobFunctions& knob, const ButtonMap& buttons);

  // One report (report id first) from the entry's input interface.
  void process(std::size_t entryIndex, std::span<const std::uint8_t> report);

 private:
  void processMouse(std::size_t entryIndex, std::span<const std::uint8_t> report);
  void processKeyboard(std::size_t entryIndex, std::span<const std::uint8_t> report);

  device::LinkState& state_;
  DeviceEventQueue& queue_;
  MessageHub& hub_;
  WindowId window_;
  const std::vector<EntryTraits> traits_;
  const KnobFunctions& knob_;
  const ButtonMap& buttons_;
  // Per entry: the fixed-status device was taken online already.
  std::unique_ptr<std::atomic<bool>[]> onlineOnce_;
};

}  // namespace qel::shell
