#pragma once
// The mouse's commands built from its device image. Each command fills the mouse's
// command record by position (0 = kind, 1 = sub-kind, 4 on = the kind's bytes,
// multi-byte fields little-endian) and sends it once through the device link.
//
//   kind 2/1  [4] profile, [6 + 2p] stamp of profile p (p = 0 ... 3)
//   kind 2/2  [4] profile (select)
//   kind 2/3  [4] profile, [14..15] sleep time x 60
//   kind 2/4  [4] profile, [16..17] power-down time x 60
//   kind 2/5  [4] profile, [18] straight-line (bit 0) and ripple (bit 1)
//   kind 2/6  [4] profile, [19] lift-off code
//   kind 3    [4] report rate code
//   kind 4    [4..5] device button number, [6..8] function (see mouse_button_encoding.h)
//   kind 6    [4] enabled bits, [8 + 4k] row value 1 of level k, [40] current level + 1,
//             [44..47] sum of row value 2 of level k x 4^k
//   kind 7    [4 + 4k] colour of level k (0x00BBGGRR)
//   kind 9    [4] mode code, [5] 9, [6] speed, [7] direction, [8] brightness code,
//             [9] colour-enable bits, [10..11] lighting mode mask, [12 + 4c] colour c
//
// A button value 100 ... 110 sends [6..7] = 0x000A (0x010A for the fire key) and
// [8] = the profile, then its built-in block; a user macro (120 and above) sends
// the macro's key function, then its image. Both images go to the macro slot of
// the button's device number.

#include <cstdint>

#include "device/device_link.h"
#include "mouse/mouse_device_image.h"
#include "mouse/mouse_macros.h"

namespace qel::mouse {

inline constexpr int kKindPower = 2;
inline constexpr int kKindReportRate = 3;
inline constexpr int kKindButton = 4;
inline constexpr int kKindDpi = 6;
inline constexpr int kKindDpiColours = 7;
inline constexpr int kKindMacro = 8;
inline constexpr int kKindLighting = 9;

inline constexpr int kSubStamp = 1;
inline constexpr int kSubSelectProfile = 2;
inline constexpr int kSubSleepTime = 3;
inline constexpr int kSubPowerDownTime = 4;
inline constexpr int kSubLineRipple = 5;
inline constexpr int kSubLiftOff = 6;

class MouseCommandWriter {
 public:
  // All four are used for the writer's life and must outlive it. An empty image
  // builder means the macro module's (macro::deviceImageBytes).
  MouseCommandWriter(device::DeviceLink& link, MouseDeviceImage& image, const MacroSnapshot& macros,
                     const MacroImageBuilder& imageBuilder);

  // Builds the command of a kind for a profile (0 ... 2) and sends it once; the
  // result of the last send (non-zero on success). Kinds other than 2, 3, 4, 6, 7
  // and 9 send nothing and return 0. Kind 4 sends the image's current key.
  int send(int kind, int profile, int subKind = 0);
  // The same command the image's write count of times in a row.
  void sendRepeated(int kind, int profile, int subKind = 0);
  // Kind 4 for page button j (an entry of the key list) write-count times.
  void sendButtonRepeated(int profile, int keyIndex);

  // The whole profile named by the image, each step write-count times: (the
  // buttons first when the image asks so), select, stamp, report rate, buttons,
  // DPI levels, DPI colours, lighting, sleep time, power-down time, straight line
  // and ripple, lift-off.
  void fullWrite();

  int sendCount() const { return sends_; }
  int failureCount() const { return failures_; }
  // Macros not sent because their image would not fit the device.
  int tooLongCount() const { return tooLong_; }

 private:
  int deliver();
  int sendPower(int profile, int subKind);
  int sendButton(int profile);
  int sendBlock(std::uint8_t slot, const macro::MacroData& data);
  void fillDpi(int profile);
  void fillDpiColours(int profile);
  void fillLighting(int profile);

  device::DeviceLink& link_;
  MouseDeviceImage& image_;
  const MacroSnapshot& macros_;
  const MacroImageBuilder& imageBuilder_;
  int sends_ = 0;
  int failures_ = 0;
  int tooLong_ = 0;
};

}  // namespace qel::mouse
