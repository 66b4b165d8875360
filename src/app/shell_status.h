#pragma once
// Decoding of the status polls and the connection display: what the main window
// shows for a status and battery byte, and which connection image it uses.

#include <cstddef>
#include <optional>
#include <string>

namespace qel::shell {

// The battery's percent: bits 0-6 of the battery byte, at most 100.
int batteryPercent(int batteryByte);
// Low battery: 25 and below over a cable or receiver, 20 and below over Bluetooth.
bool isLowBattery(int percent, bool bluetooth);

struct StatusReading {
  int online = 0;
  bool charging = false;
  int percent = 0;
  bool low = false;
};

// A keyboard status poll's answer. Behind the receiver (entry 2) the status byte is
// the online state and bit 7 of the battery byte the charging flag; on the cable
// (entry 1) the device is online.
StatusReading decodeKeyboardStatus(int selectedEntry, int statusByte, int batteryByte);
// The same for a mouse: on its own cable online, else the status byte.
StatusReading decodeMouseStatus(bool cable, int statusByte, int batteryByte);

namespace image {
inline constexpr const char* kBluetooth = "res/Home/bluetooth.png";
inline constexpr const char* kUsb = "res/Home/UsbConnect.png";
inline constexpr const char* kReceiver = "res/Home/2.4GConnect.png";
inline constexpr const char* kReceiverLost = "res/Home/2.4GNoConnect.png";
}  // namespace image

struct ConnectionDisplay {
  std::string image;                  // for "connect_state"
  std::optional<bool> inChargeShown;  // set: show or hide "in_charge"; unset: leave it
  // Filled by the window's logic: whether the link is up (Bluetooth counts as up),
  // and the home page card that shows the image too (none while no device is in use).
  bool linked = false;
  std::optional<std::size_t> homeEntry;
  // False while the window's status card shows another device: only the home card changes.
  bool statusCard = true;
};

ConnectionDisplay connectionDisplay(int selectedEntry, bool bluetooth, int online);

// A present device's card before any poll: its cable, else the receiver.
std::string listConnectionImage(bool cable);
// The mouse's card after its status poll: the receiver image says whether it answered.
std::string mouseConnectionImage(bool cable, int online);

}  // namespace qel::shell
