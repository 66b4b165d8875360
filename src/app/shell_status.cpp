#include "app/shell_status.h"

#include <algorithm>

namespace qel::shell {

int batteryPercent(int batteryByte) { return std::min(batteryByte & 0x7F, 100); }

bool isLowBattery(int percent, bool bluetooth) { return percent <= (bluetooth ? 20 : 25); }

StatusReading decodeKeyboardStatus(int selectedEntry, int statusByte, int batteryByte) {
  StatusReading reading;
  reading.online = selectedEntry == 1 ? 1 : statusByte;
  reading.charging = selectedEntry == 2 && (batteryByte & 0x80) != 0;
  reading.percent = batteryPercent(batteryByte);
  reading.low = isLowBattery(reading.percent, false);
  return reading;
}

StatusReading decodeMouseStatus(bool cable, int statusByte, int batteryByte) {
  StatusReading reading;
  reading.online = cable ? 1 : statusByte;
  reading.charging = !cable && (batteryByte & 0x80) != 0;
  reading.percent = batteryPercent(batteryByte);
  reading.low = isLowBattery(reading.percent, false);
  return reading;
}

ConnectionDisplay connectionDisplay(int selectedEntry, bool bluetooth, int online) {
  if (bluetooth) return {image::kBluetooth, std::nullopt};
  if (selectedEntry == 2) return {online == 1 ? image::kReceiver : image::kReceiverLost, std::nullopt};
  return {image::kUsb, online != 0};
}

std::string listConnectionImage(bool cable) { return cable ? image::kUsb : image::kReceiver; }

std::string mouseConnectionImage(bool cable, int online) {
  if (cable) return image::kUsb;
  return online == 1 ? image::kReceiver : image::kReceiverLost;
}

}  // namespace qel::shell
