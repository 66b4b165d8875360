#pragma once
// The macro image: the byte stream a device plays a macro from. A stored event
// block is first converted to device codes (on a copy), then encoded record by
// record behind a four-byte header. The device holds at most 512 bytes per macro.
//
//   offset 0: repeat count (LE16)   2: length of the records (LE16)   4: the records
//
// Records (d = the event's delay in ms, r = 0 for a press and 1 otherwise, 24-bit
// values little-endian):
//   0x04-0xEC keys, buttons  d <= 127:   code, r<<7 | d
//                            otherwise:  code, r<<7 | 0x7F, FF, d-127 (24 bits)
//   0xFB, 0xFC scroll        d <= 65535: code, dir<<7 | steps, d (LE16)
//                            otherwise:  code, dir<<7 | steps, FF, FF, FF, d-65535 (24 bits)
//   0xFD DPI step            d <= 255:   code, step, 00, d
//                            otherwise:  code, step, 00, FF, FF, d-255 (24 bits)
//   0xFE pointer move        d <= 255:   code, d, X (LE16), Y (LE16)
//                            otherwise:  code, FF, X (LE16), Y (LE16), FF, d-255 (24 bits)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "macro/macro_data.h"

namespace qel::macro {

inline constexpr std::size_t kMaxImageSize = 512;
inline constexpr std::size_t kImageHeaderSize = 4;

// Event codes as the device knows them.
namespace device_code {
inline constexpr std::uint8_t kLeftButton = 0xE8;
inline constexpr std::uint8_t kRightButton = 0xE9;
inline constexpr std::uint8_t kMiddleButton = 0xEA;
inline constexpr std::uint8_t kButton4 = 0xEB;
inline constexpr std::uint8_t kButton5 = 0xEC;
inline constexpr std::uint8_t kScrollVertical = 0xFB;    // status 0 up, 1 down
inline constexpr std::uint8_t kScrollHorizontal = 0xFC;  // status 0 left, 1 right
inline constexpr std::uint8_t kDpi = 0xFD;
inline constexpr std::uint8_t kMove = 0xFE;
}  // namespace device_code

// The stored block with device codes, as a copy. Events the device has no record
// for are taken out, and the rest move up: a pure delay adds its delay to the event
// before it (a leading one is dropped); wheel steps, lighting steps, media keys,
// moves and scrolls without a direction, and unknown codes are left out.
MacroData ConvertForDevice(const MacroData& data);

enum class ImageStatus {
  Built,
  TooLong,  // over kMaxImageSize: nothing may be sent for this macro
};

struct MacroImage {
  ImageStatus status = ImageStatus::Built;
  std::vector<std::uint8_t> bytes;  // the image when built; empty when too long
  std::size_t size = 0;             // the bytes the image has, or would have

  bool ok() const { return status == ImageStatus::Built; }
};

// Encodes a converted block (ConvertForDevice). An event with a code that has no
// record is skipped. Scroll steps above 127 count as 127, move distances above
// 32767 as 32767, and the 24-bit rest of a delay stops at 0xFFFFFF.
MacroImage BuildMacroImage(const MacroData& converted);

// ConvertForDevice and BuildMacroImage: the image of a macro as stored.
MacroImage BuildDeviceImage(const MacroData& stored);

// The same in the form the keyboard and mouse writers take: nullopt when too long.
std::optional<std::vector<std::uint8_t>> deviceImageBytes(const MacroData& stored);

}  // namespace qel::macro
