#pragma once
// The keyboard commands of an apply run, each sent write-count times back to back
// through the keyboard's command record (the transport paces every packet).

#include <array>
#include <cstdint>
#include <optional>

#include "device/device_link.h"
#include "keyboard/keyboard_lighting.h"
#include "knowledge/device_stamps.h"
#include "knowledge/key_device_form.h"

namespace qel::keyboard {

// Eight consecutive key entries in device form.
using KeyBlock = std::array<std::uint8_t, 32>;

// What the keyboard reported about its lighting.
struct ReportedLighting {
  std::uint8_t modeCode = 0;
  std::uint8_t colourMask = 0;
};

class KeyboardCommands {
 public:
  KeyboardCommands(device::DeviceLink& link, int writeCount);

  int writeCount() const { return writeCount_; }

  // Reads: 2/2 (device state: the selected profile) and 2/1 (the four stamps).
  [[nodiscard]] std::optional<int> readSelectedProfile();
  [[nodiscard]] std::optional<ConfigStamps> readStamps();
  // The current lighting mode and colour-enable mask (class 9).
  [[nodiscard]] std::optional<ReportedLighting> readLighting();

  // Writes; each true when at least one of its repetitions went out.
  bool selectProfile(int profile);                              // 2/2 with the profile
  bool sendStamp(int profile, std::uint16_t stamp);             // 2/1 with the profile's stamp
  bool sendSleepTime(int profile, int minutes);                 // 2/3, minutes x 60
  bool sendPowerDownTime(int profile, int minutes);             // 2/4, minutes x 60
  bool sendKey(int keyIndex, const KeyDeviceForm& form);        // class 4: key table entry 0 ... 319
  bool sendScroll(int entry, const KeyDeviceForm& form);        // class 5: scroll entry 0 ... 3, Fn 10 ... 13
  bool sendKeyBlock(int firstKeyIndex, const KeyBlock& block);  // eight key entries in one packet
  bool sendLighting(const LightingData& data, std::uint16_t modeMask);

 private:
  template <typename Fill>
  bool repeat(Fill fill);

  device::DeviceLink& link_;
  int writeCount_;
};

}  // namespace qel::keyboard
