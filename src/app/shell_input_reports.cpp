/*
 * Decodes each input report on the reader thread that read it. Byte 0 is the report id and byte 1
 * a status byte, and the device type copied for the entry picks the mouse or keyboard path. Status
 * changes update the shared link state and ask the main window to poll. Button changes and knob
 * turns post messages or queue device events for the dispatcher.
 */
#include "app/shell_input_reports.h"

#include "device/report_format.h"
#include "messaging/messages.h"

namespace qel::shell {

std::optional<DeviceEvent> knobEvent(std::int32_t deviceIndex, int functionCode, int steps) {
  // Example: code 307 with 5 steps gives kind 3, value 5 and value2 307; code 313 gives kind 2
  // with value -1; code 310 gives nothing.
  if ((functionCode >= 306 && functionCode <= 309) || (functionCode >= 319 && functionCode <= 322)) {
    return DeviceEvent{deviceIndex, 3, steps, functionCode};
  }
  if (functionCode >= 312 && functionCode <= 314) return DeviceEvent{deviceIndex, 2, -1, functionCode};
  return std::nullopt;
}

InputReportProcessor::InputReportProcessor(device::LinkState& state, DeviceEventQueue& queue, MessageHub& hub,
                                           WindowId window, std::vector<EntryTraits> traits, const KnobFunctions& knob,
                                           const ButtonMap& buttons)
    : state_(state),
      queue_(queue),
      hub_(hub),
      window_(window),
      traits_(std::move(traits)),
      knob_(knob),
      buttons_(buttons),
      onlineOnce_(std::make_unique<std::atomic<bool>[]>(traits_.size())) {}

void InputReportProcessor::process(std::size_t entryIndex, std::span<const std::uint8_t> report) {
  if (entryIndex >= traits_.size() || report.size() < 2) return;
  switch (traits_[entryIndex].devType) {
    case device::deviceTypeOf(device::DeviceKind::Mouse):
      processMouse(entryIndex, report);
      break;
    case device::deviceTypeOf(device::DeviceKind::Keyboard):
      processKeyboard(entryIndex, report);
      break;
    default:
      break;
  }
}

void InputReportProcessor::processMouse(std::size_t entryIndex, std::span<const std::uint8_t> report) {
  const int status = report[1];
  if (!traits_[entryIndex].fixedStatus) {
    // A poll is requested only when the status byte differs from the last one stored, and that
    // store is shared by every mouse entry.
    if (state_.connectionStatus.exchange(status) != status) {
      hub_.send(window_, {msg::kMousePoll, 1, 1, {}});
    }
  } else if (!onlineOnce_[entryIndex].exchange(true)) {
    state_.connectionStatus = 1;
    hub_.send(window_, {msg::kMousePoll, 1, 0, {}});
  }
  // The mouse's own connection state says whether it is online (the link state's
  // online flag follows the selected keyboard).
  if (report[0] != device::kInputReportId || state_.connectionStatus == 0 || report.size() < 4) return;
  // The sixteen buttons form a little-endian bit field: bytes 0x05 and 0x01 give 0x0105, so bits
  // 0, 2 and 8 are down.
  const unsigned buttons = report[2] | (report[3] << 8);
  const auto index = static_cast<std::int32_t>(entryIndex);
  for (int n = 0; n < 16; ++n) {
    const bool pressed = (buttons >> n) & 1;
    // Only bits that changed since the last report are acted on. The queued event's value is the
    // bit number, and value2 is 1 when pressed and 0 when released.
    if (state_.buttonStates[n].exchange(pressed) == pressed) continue;
    hub_.post(window_, {msg::kMouseButtonState, n, pressed, {}});
    const auto function = buttons_.find(n + 1);
    if (function && function->eventKind != 0) queue_.push({index, function->eventKind, n, pressed});
  }
}

void InputReportProcessor::processKeyboard(std::size_t entryIndex, std::span<const std::uint8_t> report) {
  state_.bluetoothMode = false;  // a report over the cable or receiver
  const int status = report[1];
  const int onlineBit = status & 1;
  // Example: status 0x41 means online (bit 0) and report kind 4 (high nibble).
  const int reportKind = status >> 4;
  if (traits_[entryIndex].fixedStatus) {
    if (!onlineOnce_[entryIndex].exchange(true)) {
      state_.online = 1;
      hub_.send(window_, {msg::kKeyboardPoll, 1, 0, {}});
    }
  } else if (state_.online.exchange(onlineBit) != onlineBit) {
    hub_.send(window_, {msg::kKeyboardPoll, 1, 1, {}});
  }
  if (report[0] != device::kInputReportId || state_.online == 0 || report.size() < 3) return;
  const auto index = static_cast<std::int32_t>(entryIndex);
  if (reportKind == 4) {
    const bool up = (report[2] & 0x80) != 0;
    // Bit 7 of byte 2 gives the direction and the low seven bits the step count, so 0x83 is three
    // steps up.
    const int steps = report[2] & 0x7F;
    if (auto event = knobEvent(index, up ? knob_.up.load() : knob_.down.load(), steps)) queue_.push(*event);
  } else if (reportKind == 3 && report.size() >= 4) {
    hub_.post(window_, {msg::kKeyboardStateReport, report[2], report[3], {}});
  }
}

}  // namespace qel::shell
