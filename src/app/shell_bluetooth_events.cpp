/*
 * Turns a Bluetooth bridge event, given as a numeric code and its text, into changes of the shared
 * link state and of the view. handle() takes the five codes of BluetoothEventCode itself and hands
 * any other code to response(), which accepts only keyboard or mouse replies. Failed connections
 * are counted in failures_, which a working connection or a shown message sets back to zero. The
 * link state comes from the selection and poll work goes through StatusPolls, so both are shared
 * with the rest of the main window.
 */
#include "app/shell_bluetooth_events.h"

#include <algorithm>
#include <string>

#include "app/device_session.h"
#include "device/bluetooth_text.h"
#include "device/command_record.h"
#include "platform/debug_log.h"
#include "platform/text.h"

namespace qel::shell {

BluetoothEvents::BluetoothEvents(DeviceSelection& selection, StatusPolls& polls, ShellView& view)
    : selection_(selection), polls_(polls), view_(view) {}

void BluetoothEvents::handle(std::int32_t code, const std::string& text) {
  debugLog("bluetooth event " + std::to_string(code) + ": " + text);
  auto& state = selection_.linkState();
  switch (static_cast<BluetoothEventCode>(code)) {
    case BluetoothEventCode::Connected:
      state.bluetoothMode = 1;
      failures_ = 0;
      return;
    case BluetoothEventCode::Disconnected:
      state.bluetoothMode = 0;
      polls_.reselect();
      polls_.refreshConnection();
      return;
    case BluetoothEventCode::ConnectFailed:
      // The message shows on every sixth failure in a row: failures one to five only count, the
      // sixth shows it and resets the count, so the twelfth shows it again.
      if (++failures_ >= kBluetoothFailuresShown) {
        failures_ = 0;
        view_.showMessage(kBluetoothFailureTextId);
      }
      return;
    case BluetoothEventCode::Battery: {
      state.bluetoothMode = 1;
      // The leading number of the text is clamped, so a reading of 130 shows as 100 and -5 as 0.
      const int percent = std::clamp(parseLeadingInt(text), 0, 100);
      view_.showKeyboardBattery(percent, isLowBattery(percent, true));
      return;
    }
    case BluetoothEventCode::QueryRequest:
      // The keyboard's record may be with the poll worker: the query waits for its answer.
      polls_.afterPoll(device::DeviceKind::Keyboard, [this] {
        // The session is looked up when the callback runs, not when the event arrived; with no
        // session by then, the query is not sent.
        if (DeviceSession* session = selection_.session()) {
          auto& record = session->link().commandRecord(device::DeviceKind::Keyboard);
          // Clearing first keeps fields of an earlier command from going out with the query.
          record.clear();
          record.operation = device::op::kBridgeQuery;
          session->link().DeviceWrite(device::DeviceKind::Keyboard);
        }
      });
      return;
  }
  response(code, text);
}

void BluetoothEvents::response(std::int32_t code, const std::string& text) {
  // The kind is the code's second byte: 0x0512 gives 5, a keyboard reply, and 0x0612 gives 6, a
  // mouse reply; the code must still reach kFirstResponse.
  const int kind = (code >> 8) & 0xFF;
  const bool keyboard = kind == static_cast<int>(BluetoothResponseKind::Keyboard);
  const bool mouse = kind == static_cast<int>(BluetoothResponseKind::Mouse);
  // Rejected codes return before the link is marked as Bluetooth.
  if (code < device::bluetooth_event::kFirstResponse || (!keyboard && !mouse)) return;
  selection_.linkState().bluetoothMode = 1;
  std::string why;
  const auto reply = device::parseReportText(text, &why);
  if (!reply) {
    debugLog("bluetooth event " + std::to_string(code) + ": the reply is not a report text (" + why + ")");
    return;
  }
  // Only the command report answers a request; anything else would be decoded as one.
  if ((*reply)[0] != device::kFeatureReportId) {
    debugLog("bluetooth event " + std::to_string(code) + ": reply skipped, report id " + std::to_string((*reply)[0]));
    return;
  }
  // A status reply answers the keyboard's poll: the display follows it as over USB.
  if (keyboard && ((*reply)[3] & 0x7F) == device::op::kStatus) {
    const auto* data = reply->data() + device::kReplyDataOffset;
    const StatusReading reading = decodeStatus(LinkKind::bluetooth, data[0], data[1]);
    view_.showKeyboardBattery(reading.percent, reading.low);
    polls_.keyboardReplied(data[1]);
    polls_.refreshConnection();
  }
  // Every accepted reply, status or not, also goes to its device's page with its kind.
  view_.deviceResponse(keyboard ? Page::Keyboard : Page::Mouse, kind, *reply);
}

}  // namespace qel::shell
