/*
 * Turns a stored macro into the byte image the device takes. ConvertForDevice folds each delay
 * event into the delay of the kept event before it and maps every other code to a device code and
 * status. It drops events that have no device record. BuildMacroImage then writes a header with
 * the repeat count and the body length, followed by one variable-length record per event from
 * encodeEvent. When the records overrun kMaxImageSize, the needed size is still reported, but the
 * bytes are dropped with status TooLong.
 */
#include "macro/macro_image.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "platform/debug_log.h"

namespace qel::macro {
namespace {

constexpr std::uint32_t kMax24 = 0xFFFFFF;
constexpr std::uint16_t kMaxScrollSteps = 0x7F;  // bit 7 carries the direction
constexpr std::uint16_t kMaxMoveDistance = std::numeric_limits<std::int16_t>::max();
// No record is longer than this. A move with a long delay takes 1+1+2+2+1+3 = 10 bytes.
constexpr std::size_t kLongestRecord = 10;

bool isKey(std::uint8_t value) { return value >= code::kFirstKey && value <= code::kLastKey; }

// The device code of a stored event, with its status; nullopt when the device has
// no record for it.
std::optional<std::pair<std::uint8_t, std::uint8_t>> deviceCodeOf(std::uint8_t value, std::uint8_t status) {
  // Keyboard keys keep their code and status unchanged.
  if (isKey(value)) return std::pair{value, status};
  switch (value) {
    case code::kMouseLeft:
      return std::pair{device_code::kLeftButton, status};
    case code::kMouseMiddle:
      return std::pair{device_code::kMiddleButton, status};
    case code::kMouseRight:
      return std::pair{device_code::kRightButton, status};
    case code::kMouseButton4:
      return std::pair{device_code::kButton4, status};
    case code::kMouseButton5:
      return std::pair{device_code::kButton5, status};
    case code::kMove:
      // A move whose status is no direction has no record.
      if (status < status::kMoveLeftUp || status > status::kMoveRightDown) return std::nullopt;
      return std::pair{device_code::kMove, status};
    case code::kDpi:
      return std::pair{device_code::kDpi, status};
    case code::kScroll:
      if (status == status::kScrollUp || status == status::kScrollDown) {
        return std::pair{device_code::kScrollVertical, status};
      }
      if (status == status::kScrollLeft || status == status::kScrollRight) {
        // Horizontal scrolls take the horizontal device code, with the status lowered by two.
        return std::pair{device_code::kScrollHorizontal, static_cast<std::uint8_t>(status - 2)};
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::uint32_t saturatingAdd(std::uint32_t a, std::uint32_t b) {
  // Clamps at the 32-bit maximum instead of wrapping when delays are folded together.
  return b > std::numeric_limits<std::uint32_t>::max() - a ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

struct Record {
  std::array<std::uint8_t, kLongestRecord> bytes{};
  std::size_t size = 0;

  // No bounds check: each record must fit in kLongestRecord bytes.
  void put(std::uint8_t byte) { bytes[size++] = byte; }
  void put16(std::uint16_t value) {
    put(static_cast<std::uint8_t>(value & 0xFF));
    put(static_cast<std::uint8_t>(value >> 8));
  }
  void put24(std::uint32_t value) {
    // Values above 24 bits are capped, so a longer remaining delay is shortened rather than
    // wrapped.
    value = std::min(value, kMax24);
    put(static_cast<std::uint8_t>(value & 0xFF));
    put(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    put(static_cast<std::uint8_t>(value >> 16));
  }
};

std::uint16_t signedDistance(std::uint16_t magnitude, bool negative) {
  // The magnitude is capped at 32767 before negating. For example, 40000 to the left becomes
  // -32767 and is written as 0x8001.
  const auto value = static_cast<std::int16_t>(std::min(magnitude, kMaxMoveDistance));
  return static_cast<std::uint16_t>(negative ? -value : value);
}

// Empty (size 0) for a code without a record.
Record encodeEvent(const MacroData& data, std::size_t i) {
  Record r;
  const std::uint8_t value = data.macVal[i];
  const std::uint8_t state = data.macSta[i];
  const std::uint32_t delay = data.macDly[i];
  const std::uint16_t first = data.extVal[i][0];
  const std::uint16_t second = data.extVal[i][1];

  // Key and button records, for codes from kFirstKey up to kButton5, write the code and then a
  // byte with bit 7 clear only for a press. That byte holds a delay up to 127 directly. A release
  // with a 300 ms delay writes 0xFF, then 0xFF, then 173 in three bytes.
  if (value >= code::kFirstKey && value <= device_code::kButton5) {
    const std::uint8_t release = state == status::kPress ? 0x00 : 0x80;
    r.put(value);
    if (delay <= 127) {
      r.put(static_cast<std::uint8_t>(release | delay));
    } else {
      r.put(static_cast<std::uint8_t>(release | 0x7F));
      r.put(0xFF);
      r.put24(delay - 127);
    }
  } else if (value == device_code::kScrollVertical || value == device_code::kScrollHorizontal) {
    // Scroll records cap the steps at 127 in the low bits, and any non-zero status sets bit 7. A
    // 16-bit delay follows; a longer delay writes three 0xFF bytes, then the amount over 0xFFFF in
    // 24 bits.
    const auto steps = static_cast<std::uint8_t>(std::min(first, kMaxScrollSteps));
    const std::uint8_t direction = state != 0 ? 0x80 : 0x00;
    r.put(value);
    r.put(static_cast<std::uint8_t>(direction | steps));
    if (delay <= 0xFFFF) {
      r.put16(static_cast<std::uint16_t>(delay));
    } else {
      r.put(0xFF);
      r.put(0xFF);
      r.put(0xFF);
      r.put24(delay - 0xFFFF);
    }
  } else if (value == device_code::kDpi) {
    r.put(value);
    // DPI records keep only the low byte of the first extra value and add a zero byte. They end
    // with a one-byte delay, or with 0xFF 0xFF and the amount over 255.
    r.put(static_cast<std::uint8_t>(first & 0xFF));
    r.put(0x00);
    if (delay <= 255) {
      r.put(static_cast<std::uint8_t>(delay));
    } else {
      r.put(0xFF);
      r.put(0xFF);
      r.put24(delay - 255);
    }
  } else if (value == device_code::kMove) {
    // A leftward or upward direction makes that distance negative.
    const bool left = state == status::kMoveLeftUp || state == status::kMoveLeftDown;
    const bool up = state == status::kMoveLeftUp || state == status::kMoveRightUp;
    r.put(value);
    // The delay byte comes before the distances, and the long-delay tail comes after them. A 1000
    // ms delay writes 0xFF here and then 0xFF and 745 at the end.
    r.put(delay <= 255 ? static_cast<std::uint8_t>(delay) : 0xFF);
    r.put16(signedDistance(first, left));
    r.put16(signedDistance(second, up));
    if (delay > 255) {
      r.put(0xFF);
      r.put24(delay - 255);
    }
  }
  // Any other code returns size 0 and adds nothing to the image.
  return r;
}

}  // namespace

MacroData ConvertForDevice(const MacroData& data) {
  MacroData out;
  out.rptType = data.rptType;
  out.macRpt = data.macRpt;
  out.YStepEn = data.YStepEn;
  out.YStep = data.YStep;
  // Only the first kMaxEvents stored events are considered.
  const std::size_t count = std::min<std::size_t>(data.num, kMaxEvents);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t value = data.macVal[i];
    // A delay event adds its time to the previous kept event and makes no record of its own. A
    // delay before any kept event is dropped. For example, key down at 10 ms, a 500 ms delay, then
    // key up becomes key down at 510 ms followed by key up.
    if (value == code::kDelay) {
      if (kept > 0) out.macDly[kept - 1] = saturatingAdd(out.macDly[kept - 1], data.macDly[i]);
      continue;
    }
    const auto device = deviceCodeOf(value, data.macSta[i]);
    if (!device) {
      debugLog("macro image: event " + std::to_string(i) + " (code " + std::to_string(value) + ", status " +
               std::to_string(data.macSta[i]) + ") has no device record and is left out");
      continue;
    }
    out.macVal[kept] = device->first;
    out.macSta[kept] = device->second;
    out.extVal[kept] = data.extVal[i];
    out.macDly[kept] = data.macDly[i];
    // Only the move and DPI counters are rebuilt; the other counters keep the defaults of a fresh
    // MacroData.
    if (device->first == device_code::kMove) ++out.numXY;
    if (device->first == device_code::kDpi) ++out.numCpi;
    ++kept;
  }
  out.num = static_cast<std::uint16_t>(kept);
  return out;
}

MacroImage BuildMacroImage(const MacroData& converted) {
  MacroImage image;
  // The buffer is sized to the limit so records can be written in place before the final length is
  // known.
  image.bytes.resize(kMaxImageSize);
  std::uint8_t* bytes = image.bytes.data();
  bytes[0] = static_cast<std::uint8_t>(converted.macRpt & 0xFF);
  bytes[1] = static_cast<std::uint8_t>(converted.macRpt >> 8);
  std::size_t position = kImageHeaderSize;
  const std::size_t count = std::min<std::size_t>(converted.num, kMaxEvents);
  for (std::size_t i = 0; i < count; ++i) {
    const Record record = encodeEvent(converted, i);
    // A record is copied only while it fits, but position keeps growing so the full size needed is
    // known.
    if (position + record.size <= kMaxImageSize) std::copy_n(record.bytes.data(), record.size, bytes + position);
    position += record.size;
  }
  image.size = position;
  // Over the limit, image.size keeps the size needed for callers to compare, and the bytes are
  // emptied.
  if (position > kMaxImageSize) {
    debugLog("macro image: " + std::to_string(count) + " events need " + std::to_string(position) + " bytes, over " +
             std::to_string(kMaxImageSize));
    image.status = ImageStatus::TooLong;
    image.bytes.clear();
    return image;
  }
  // The header length counts the records only, not the header.
  const std::size_t length = position - kImageHeaderSize;
  bytes[2] = static_cast<std::uint8_t>(length & 0xFF);
  bytes[3] = static_cast<std::uint8_t>(length >> 8);
  // Trims the buffer to the bytes actually written.
  image.bytes.resize(position);
  return image;
}

MacroImage BuildDeviceImage(const MacroData& stored) { return BuildMacroImage(ConvertForDevice(stored)); }

std::optional<std::vector<std::uint8_t>> deviceImageBytes(const MacroData& stored) {
  MacroImage image = BuildDeviceImage(stored);
  // An image that is not ok gives nullopt rather than partial bytes.
  if (!image.ok()) return std::nullopt;
  return std::move(image.bytes);
}

}  // namespace qel::macro
