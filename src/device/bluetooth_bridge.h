#pragma once
// The Bluetooth bridge: a component outside the program that reaches devices
// over Bluetooth LE. Reports travel to it as hexadecimal text; it reports back
// with events (code, text) that stand for the main window's message 2065.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qel::device {

namespace bluetooth_event {
inline constexpr std::int32_t kConnected = 1;
inline constexpr std::int32_t kDisconnected = 2;
inline constexpr std::int32_t kConnectFailed = 3;
inline constexpr std::int32_t kIgnored = 4;
inline constexpr std::int32_t kBattery = 16;
inline constexpr std::int32_t kQueryRequest = 17;
inline constexpr std::int32_t kFirstResponse = 0x500;  // high byte = response kind (5 keyboard, 6 mouse)
}  // namespace bluetooth_event

// Called on the bridge's own thread, once per event.
using BluetoothEventCallback = std::function<void(std::int32_t code, std::string text)>;

// Status codes of the bridge's operations: 0 is success, anything else a failure.
inline constexpr std::int32_t kBridgeOk = 0;

class BluetoothBridge {
 public:
  virtual ~BluetoothBridge() = default;
  // Operation 1: a text command with two integers; only the status counts.
  virtual std::int32_t textCommand(std::string_view text, std::int32_t f2, std::int32_t f3) = 0;
  // Operation 2: the status query; nullopt when the call failed.
  virtual std::optional<std::uint16_t> query() = 0;
  // Operation 3: one report as its 123-character text; the value is non-zero when
  // sent, nullopt when the call failed.
  virtual std::optional<std::uint16_t> sendReportText(std::string_view text) = 0;
};

}  // namespace qel::device
