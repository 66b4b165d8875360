// DeviceRead: the read request of each operation and the decoding of its answer.
// The record changes only when every asked part of the answer arrived.

#include <algorithm>
#include <cstddef>
#include <string>

#include "device/device_link.h"
#include "platform/debug_log.h"

namespace qel::device {

namespace {

// The answer's data bytes (report byte 9 on).
const std::uint8_t* replyData(const Report& reply) { return reply.data() + kReplyDataOffset; }

// Outcome of a request for a dispatcher: a reply to decode, or the final result.
bool replied(ReadStatus status, int& result) {
  result = status == ReadStatus::Failed ? 0 : 1;
  return status == ReadStatus::Replied;
}

std::int32_t colourFrom(const std::uint8_t* gbr) { return gbr[2] * 65536 + gbr[0] * 256 + gbr[1]; }

}  // namespace

int DeviceLink::readStatus(int kind, CommandRecord& record) {
  Report reply{};
  int result = 0;
  if (!replied(request(kind, 0x01, 0, 0, 3, reply), result)) return result;
  const std::uint8_t* d = replyData(reply);
  record.triple.f1 = d[0];
  record.triple.f2 = d[1];
  record.triple.f3 = d[2];
  return 1;
}

int DeviceLink::readPower(int kind, CommandRecord& record) {
  PowerLayout& power = record.power;
  const std::uint8_t sub = record.subOperation;
  std::uint8_t length = 0;
  switch (sub) {
    case 1:
      length = 8;
      break;
    case 2:
    case 5:
    case 6:
    case 7:
      length = 1;
      break;
    case 3:
    case 4:
      length = 2;
      break;
    default:
      debugLog("DeviceRead: operation 2 has no sub-operation " + std::to_string(sub));
      return 0;
  }
  Report reply{};
  int result = 0;
  if (!replied(request(kind, 0x02, sub, 0, length, reply), result)) return result;
  const std::uint8_t* d = replyData(reply);
  switch (sub) {
    case 1:
      for (std::size_t i = 0; i < power.levels.size(); ++i) {
        power.levels[i] = static_cast<std::uint16_t>(d[i * 2] << 8 | d[i * 2 + 1]);
      }
      break;
    case 2:
      power.index = d[0];
      break;
    case 3:
      power.sleepTime = static_cast<std::uint16_t>(d[0] | d[1] << 8);
      break;
    case 4:
      power.secondTime = static_cast<std::uint16_t>(d[0] | d[1] << 8);
      break;
    case 5:
      power.option5 = d[0];
      break;
    case 6:
      power.option6 = d[0];
      break;
    case 7:
      power.option7 = d[0];
      break;
  }
  return 1;
}

int DeviceLink::readReportRate(int kind, CommandRecord& record) {
  Report reply{};
  int result = 0;
  if (!replied(request(kind, 0x03, 0, 0, 1, reply), result)) return result;
  record.triple.f1 =
      static_cast<std::int32_t>((static_cast<std::uint32_t>(record.triple.f1) & ~0xFFu) | replyData(reply)[0]);
  return 1;
}

int DeviceLink::readKey(int kind, CommandRecord& record) {
  const bool alternate = record.key.alternate != 0;
  const int index = record.key.keyIndex;
  // Only the first slots can be asked for, whatever the kind.
  if (index > (alternate ? 1 : 15)) {
    debugLog("DeviceRead: key index " + std::to_string(index) + " cannot be read");
    return 0;
  }
  Report reply{};
  int result = 0;
  const std::uint8_t command = alternate ? 0x05 : 0x04;
  if (!replied(request(kind, command, 0, static_cast<std::uint16_t>(index * 4), 4, reply), result)) return result;
  std::copy_n(replyData(reply), record.key.keyData.size(), record.key.keyData.begin());
  return 1;
}

int DeviceLink::readTable(int kind, CommandRecord& record) {
  Report reply{};
  int result = 0;
  if (!replied(request(kind, 0x06, 0, 0, 20, reply), result)) return result;
  const std::uint8_t* d = replyData(reply);
  record.table.head = d[0];
  record.table.secondHead = d[1];
  // The answer holds one byte per value.
  for (std::size_t i = 0; i < record.table.values.size(); ++i) record.table.values[i] = d[2 + i];
  return 1;
}

int DeviceLink::readColours(int kind, CommandRecord& record) {
  Report reply{};
  int result = 0;
  if (!replied(request(kind, 0x07, 0, 0, 24, reply), result)) return result;
  const std::uint8_t* d = replyData(reply);
  for (std::size_t j = 0; j < record.colours.colours.size(); ++j) record.colours.colours[j] = colourFrom(d + j * 3);
  return 1;
}

int DeviceLink::readMacro(int kind, CommandRecord& record) {
  const std::uint8_t bank = record.subOperation;
  if (bank > (record.macro.alternate != 0 ? 1 : 15)) {
    debugLog("DeviceRead: macro " + std::to_string(bank) + " cannot be read");
    return 0;
  }
  std::array<std::uint8_t, kMaxMacroImage> image{};
  Report reply{};
  int result = 0;
  if (!replied(request(kind, 0x08, bank, 0, kMaxPacketData, reply), result)) return result;
  std::copy_n(replyData(reply), kMaxPacketData, image.begin());
  const std::size_t stored = image[2] | image[3] << 8;
  const std::size_t chunks = (stored + 4 + kMaxPacketData - 1) / kMaxPacketData;
  if (chunks < 1 || chunks > kMaxMacroChunks) {
    debugLog("DeviceRead: macro " + std::to_string(bank) + " reports " + std::to_string(stored) + " bytes");
    return 0;
  }
  for (std::size_t chunk = 1; chunk < chunks; ++chunk) {
    const auto address = static_cast<std::uint16_t>(chunk * kMaxPacketData);
    if (request(kind, 0x08, bank, address, kMaxPacketData, reply) != ReadStatus::Replied) return 0;
    std::copy_n(replyData(reply), kMaxPacketData, image.begin() + static_cast<std::ptrdiff_t>(address));
  }
  // The image as read goes to the start of the macro data.
  std::copy_n(image.begin(), chunks * kMaxPacketData, record.macro.macroData.begin());
  return 1;
}

int DeviceLink::readLighting(int kind, CommandRecord& record) {
  Report reply{};
  int result = 0;
  if (!replied(request(kind, 0x09, 0, 0, kLightingAreaSize, reply), result)) return result;
  const std::uint8_t* d = replyData(reply);
  const std::uint8_t mode = d[0];
  const auto common = static_cast<std::uint16_t>(d[1] | d[2] << 8);
  // The device's own mode says which area holds its parameters and colours.
  const int area = mode & 0x3F;
  if (area >= 1 && area <= 8) {
    Report second{};
    if (request(kind, 0x09, 0, static_cast<std::uint16_t>(area * kLightingAreaSize), kLightingAreaSize, second) !=
        ReadStatus::Replied) {
      return 0;
    }
    const std::uint8_t* s = replyData(second);
    std::copy_n(s, record.lighting.parameters.size(), record.lighting.parameters.begin());
    for (std::size_t j = 0; j < 7; ++j) record.lighting.colours[j] = colourFrom(s + 4 + j * 3);
  }
  record.lighting.mode = mode;
  record.lighting.common = common;
  return 1;
}

int DeviceLink::readOption(int kind, CommandRecord& record) {
  const std::uint8_t sub = record.subOperation;
  if (sub != 1 && sub != 5) {
    debugLog("DeviceRead: operation 10 has no sub-operation " + std::to_string(sub));
    return 0;
  }
  Report reply{};
  int result = 0;
  if (!replied(request(kind, 0x0A, sub, 0, 1, reply), result)) return result;
  std::int32_t& field = sub == 1 ? record.triple.f1 : record.triple.f2;
  field = static_cast<std::int32_t>((static_cast<std::uint32_t>(field) & ~0xFFu) | replyData(reply)[0]);
  return 1;
}

int DeviceLink::readRaw(int kind, CommandRecord& record) {
  const bool single = record.operation == op::kRawSingle;
  const std::uint8_t bank = single ? 1 : record.subOperation;
  if (bank != 1 && bank != 2) {
    debugLog("DeviceRead: operation 0x70 has no sub-operation " + std::to_string(bank));
    return 0;
  }
  Report reply{};
  int result = 0;
  const std::uint8_t length = bank == 1 ? 8 : 16;
  if (!replied(request(kind, record.operation, bank, 0, length, reply), result)) return result;
  // As many bytes as the answer says, from the block's position on (at most 32 fit
  // inside the record).
  const std::size_t position = 4 + (bank == 1 ? offsetof(RawLayout, block1) : offsetof(RawLayout, block2));
  std::copy_n(replyData(reply), reply[kReplyLengthOffset],
              record.bytes().begin() + static_cast<std::ptrdiff_t>(position));
  return 1;
}

}  // namespace qel::device
