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

// How the program reaches a device: the keyboard's entry 1 and a mouse on its own
// cable, the 2.4 GHz receiver (the keyboard's entry 2, a wireless mouse), the bridge.
enum class LinkKind { cable, receiver, bluetooth };

LinkKind keyboardLinkKind(int selectedEntry, bool bluetooth);
// A catalogue entry on USB: its own cable, or else the receiver.
LinkKind usbLinkKind(bool cable);

struct LinkShown {
  bool online = false;    // the device itself can be reached (not only its receiver)
  bool charging = false;  // the charging mark shows
};

// The one rule for "online" and the charging mark; every card, poll answer and
// Bluetooth reply goes through it, so no two places can disagree.
// - Online: behind the receiver, bit 0 of the status byte says whether the device is
//   reachable (0: the receiver answers for a device that is off or out of range, which
//   every card calls "Offline"); input reports carry it in the same bit. A reply over
//   a cable or Bluetooth comes from the device itself, so it is online.
// - Charging: bit 7 of the battery byte, only where the reply carries it (receiver,
//   Bluetooth) and the device is online. A cable reply has no charging flag: the mark
//   once followed the cable's online state on one path and the reply on another, and
//   blinked between them with nothing changed on the device.
// statusByte may be the link state's online flag, which polls, input reports and device
// changes keep in that bit.
LinkShown linkShown(LinkKind kind, int statusByte, int batteryByte);

struct StatusReading {
  int online = 0;         // 1 or 0, by linkShown
  bool charging = false;  // the charging mark shows, by linkShown
  int percent = 0;
  bool low = false;
};

// A status poll's answer (keyboard or mouse) over the given link.
StatusReading decodeStatus(LinkKind kind, int statusByte, int batteryByte);

namespace image {
inline constexpr const char* kBluetooth = "res/Home/bluetooth.png";
inline constexpr const char* kUsb = "res/Home/UsbConnect.png";
inline constexpr const char* kReceiver = "res/Home/2.4GConnect.png";
inline constexpr const char* kReceiverLost = "res/Home/2.4GNoConnect.png";
}  // namespace image

struct ConnectionDisplay {
  std::string image;                  // for "connect_state" and the home card
  std::optional<bool> inChargeShown;  // set: show or hide the charging mark; unset: leave it
  // Whether the device is online (by linkShown): the link text or "Offline" on both
  // cards. Filled with the home page card that shows it too (none while no device is
  // in use).
  bool linked = false;
  std::optional<std::size_t> homeEntry;
  // False while the window's status card shows another device: only the home card changes.
  bool statusCard = true;
};

// The image of a link: the receiver's says whether the device behind it is reachable.
std::string linkImage(LinkKind kind, bool online);
ConnectionDisplay connectionDisplay(LinkKind kind, const LinkShown& shown);

// What the cards call a device's state: text ids of the language files, so that the
// cards follow the chosen language (the English texts are "Connected", "Offline" and
// "Not connected").
namespace state_text {
inline constexpr const char* kConnected = "StateConnected";
inline constexpr const char* kOffline = "StateOffline";
inline constexpr const char* kAbsent = "StateAbsent";
}  // namespace state_text

}  // namespace qel::shell
