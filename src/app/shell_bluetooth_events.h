#pragma once
// The Bluetooth bridge's events (msg::kBluetoothEvent) as the main window takes
// them: link up and down, failed connections (counted; the user hears of them after
// a few), the keyboard's battery, the bridge's query, and device replies, which go to
// the page of their device. On the UI thread.

#include <cstdint>
#include <string>

#include "app/shell_device_selection.h"
#include "app/shell_status_polls.h"
#include "app/shell_view.h"
#include "device/bluetooth_bridge.h"

namespace qel::shell {

// The text id of the message shown after repeated failed connections.
inline constexpr const char* kBluetoothFailureTextId = "BluetoothFailed";
inline constexpr int kBluetoothFailuresShown = 6;

enum class BluetoothEventCode : std::int32_t {
  Connected = device::bluetooth_event::kConnected,
  Disconnected = device::bluetooth_event::kDisconnected,
  ConnectFailed = device::bluetooth_event::kConnectFailed,
  Battery = device::bluetooth_event::kBattery,
  QueryRequest = device::bluetooth_event::kQueryRequest,
};

// A device reply's code: the response kind in the high byte.
enum class BluetoothResponseKind { Keyboard = 5, Mouse = 6 };

class BluetoothEvents {
 public:
  BluetoothEvents(DeviceSelection& selection, StatusPolls& polls, ShellView& view);

  void handle(std::int32_t code, const std::string& text);
  int failures() const { return failures_; }

 private:
  void response(std::int32_t code, const std::string& text);

  DeviceSelection& selection_;
  StatusPolls& polls_;
  ShellView& view_;
  int failures_ = 0;  // failed connections since the last one that worked or was shown
};

}  // namespace qel::shell
