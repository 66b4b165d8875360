#pragma once
// The mouse's commands built from its device image. Each command fills the named
// fields of the mouse's command record (operation and sub-operation as in
// device/command_record.h) and sends it once through the device link; the command
// table turns the fields into packets.
//
//   power/stamp            index = profile, levels[p] = stamp of profile p (p = 0 ... 3)
//   power/select profile   index = profile
//   power/sleep time       index = profile, sleepTime = minutes x 60
//   power/power-down time  index = profile, secondTime = minutes x 60
//   power/line ripple      index = profile, option5 = straight line (bit 0), ripple (bit 1)
//   power/lift-off         index = profile, option6 = lift-off code
//   report rate            f1 = report rate code
//   key                    keyIndex = device button number, keyData = function
//                          (see mouse_button_encoding.h)
//   table                  head = enabled bits, values[k] = row value 1 of level k,
//                          secondHead = current level + 1, tail = sum of row value 2
//                          of level k x 4^k
//   colours                colours[k] = colour of level k (0x00BBGGRR)
//   lighting               mode = mode code, parameters = speed, direction,
//                          brightness code, colour-enable bits; common = lighting
//                          mode mask; colours[c] = colour c
//
// A button value 100 ... 110 sends keyData 0x0A, 0x00 (0x01 for the fire key), the
// profile, then its built-in block; a user macro (120 and above) sends the macro's
// key function, then its image. Both images go to the macro slot of the button's
// device number.

#include <cstdint>
#include <stop_token>
#include <vector>

#include "device/device_link.h"
#include "mouse/mouse_device_image.h"
#include "mouse/mouse_macros.h"

namespace qel::mouse {

class MouseCommandWriter {
 public:
  // All four are used for the writer's life and must outlive it. An empty image
  // builder means the macro module's (macro::deviceImageBytes).
  MouseCommandWriter(device::DeviceLink& link, MouseDeviceImage& image, const MacroSnapshot& macros,
                     const MacroImageBuilder& imageBuilder);

  // Builds the command of an operation (device::op) for a profile (0 ... 2) and
  // sends it once; the result of the last send (non-zero on success). Operations
  // other than power, report rate, key, table, colours and lighting send nothing
  // and return 0. The key operation sends the image's current key.
  int send(int operation, int profile, int subOperation = 0);
  // The same command the image's write count of times in a row.
  void sendRepeated(int operation, int profile, int subOperation = 0);
  // The key operation for page button j (an entry of the key list) write-count times.
  void sendButtonRepeated(int profile, int keyIndex);

  // The whole profile named by the image, each step write-count times: (the
  // buttons first when the image asks so), select, stamp, report rate, buttons,
  // DPI levels, DPI colours, lighting, sleep time, power-down time, straight line
  // and ripple, lift-off. A stop request ends it between two steps (false).
  bool fullWrite(std::stop_token stop = {});

  int sendCount() const { return sends_; }
  int failureCount() const { return failures_; }
  // Macros not sent because their image would not fit the device.
  int tooLongCount() const { return tooLong_; }
  // Page buttons (key list entries) left without a function: their macro was too long.
  const std::vector<int>& tooLongButtons() const { return tooLongButtons_; }

 private:
  int deliver();
  int sendPower(int profile, int subOperation);
  device::CommandRecord& record();
  int sendButton(int profile);
  int sendBlock(std::uint8_t slot, const macro::MacroData& data);
  int sendImage(std::uint8_t slot, const macro::MacroData& data, const std::vector<std::uint8_t>& image);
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
  std::vector<int> tooLongButtons_;
};

}  // namespace qel::mouse
