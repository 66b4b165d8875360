/*
 * Turns a status poll's status and battery bytes into what the window shows. linkShown settles
 * online and the charging mark, decodeStatus adds the percent and the low flag, and
 * connectionDisplay picks the link image from the same online answer.
 */
#include "app/shell_status.h"

#include <algorithm>

namespace qel::shell {

// Masking with 0x7F drops the charging bit first: 0xE4 gives 0x64, that is 100, and 0x7F gives
// 127, capped to 100.
int batteryPercent(int batteryByte) { return std::min(batteryByte & 0x7F, 100); }

bool isLowBattery(int percent, bool bluetooth) { return percent <= (bluetooth ? 20 : 25); }

LinkKind keyboardLinkKind(int selectedEntry, bool bluetooth) {
  if (bluetooth) return LinkKind::bluetooth;
  // Only entry 2 is the receiver; any other entry counts as the cable.
  return selectedEntry == 2 ? LinkKind::receiver : LinkKind::cable;
}

LinkKind usbLinkKind(bool cable) { return cable ? LinkKind::cable : LinkKind::receiver; }

LinkShown linkShown(LinkKind kind, int statusByte, int batteryByte) {
  // Only a receiver reply can say offline.
  const bool online = kind != LinkKind::receiver || (statusByte & 0x01) != 0;
  return {online, online && kind != LinkKind::cable && (batteryByte & 0x80) != 0};
}

StatusReading decodeStatus(LinkKind kind, int statusByte, int batteryByte) {
  const LinkShown shown = linkShown(kind, statusByte, batteryByte);
  StatusReading reading;
  reading.online = shown.online ? 1 : 0;
  reading.charging = shown.charging;
  reading.percent = batteryPercent(batteryByte);
  reading.low = isLowBattery(reading.percent, kind == LinkKind::bluetooth);
  return reading;
}

std::string linkImage(LinkKind kind, bool online) {
  switch (kind) {
    case LinkKind::bluetooth:
      return image::kBluetooth;
    case LinkKind::receiver:
      return online ? image::kReceiver : image::kReceiverLost;
    case LinkKind::cable:
      break;
  }
  // The cable case leaves the switch and gets the USB image.
  return image::kUsb;
}

ConnectionDisplay connectionDisplay(LinkKind kind, const LinkShown& shown) {
  ConnectionDisplay display;
  display.image = linkImage(kind, shown.online);
  display.inChargeShown = shown.charging;
  display.linked = shown.online;
  return display;
}

}  // namespace qel::shell
