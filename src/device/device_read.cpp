// DeviceRead: the command table's row of the record's operation gives the request
// and the decoding of its answer; the special rows have their handlers here.
// The record changes only when every asked part of the answer arrived.

#include <algorithm>
#include <cstddef>
#include <string>

#include "device/command_table.h"
#include "device/device_link.h"
#include "platform/debug_log.h"

namespace qel::device {

namespace {

ReplyData replyData(const Report& reply) {
  return {std::span<const std::uint8_t, kMaxPacketData>(reply.data() + kReplyDataOffset, kMaxPacketData),
          reply[kReplyLengthOffset]};
}

// Outcome of a request for a dispatcher: a reply to decode, or the final result.
bool replied(ReadStatus status, int& result) {
  result = status == ReadStatus::Failed ? 0 : 1;
  return status == ReadStatus::Replied;
}

}  // namespace

int DeviceLink::DeviceRead(DeviceKind kind) {
  CommandRecord& record = commandRecord(kind);
  const CommandRow* row = findCommand(record.operation, record.subOperation);
  if (!row || row->readLength == 0) {
    debugLog("DeviceRead: operation " + std::to_string(record.operation) + " sub-operation " +
             std::to_string(record.subOperation) + " has no read, kind " + std::to_string(deviceTypeOf(kind)));
    return 0;
  }
  switch (row->special) {
    case Special::KeyAddress:
      return readKey(kind, *row, record);
    case Special::MacroImage:
      return readMacro(kind, *row, record);
    case Special::LightingRecord:
      return readLighting(kind, *row, record);
    default:
      return readFields(kind, *row, record);
  }
}

int DeviceLink::readFields(DeviceKind kind, const CommandRow& row, CommandRecord& record) {
  Report reply{};
  int result = 0;
  if (!replied(request(kind, row.command, row.bank, 0, row.readLength, reply), result)) return result;
  row.decode(replyData(reply), record);
  return 1;
}

// Only the first slots can be asked for, whatever the kind; the alternate flag, not
// the operation, picks the table.
int DeviceLink::readKey(DeviceKind kind, const CommandRow& row, CommandRecord& record) {
  const bool alternate = record.key.alternate != 0;
  const int index = record.key.keyIndex;
  if (index > (alternate ? 1 : 15)) {
    debugLog("DeviceRead: key index " + std::to_string(index) + " cannot be read");
    return 0;
  }
  Report reply{};
  int result = 0;
  const std::uint8_t command = commandOf(alternate ? op::kKeyAlternate : op::kKey);
  if (!replied(request(kind, command, 0, static_cast<std::uint16_t>(index * 4), row.readLength, reply), result)) {
    return result;
  }
  std::copy_n(replyData(reply).bytes.begin(), record.key.keyData.size(), record.key.keyData.begin());
  return 1;
}

// The first chunk's bytes 2-3 give the stored length; the rest follows in chunks.
int DeviceLink::readMacro(DeviceKind kind, const CommandRow& row, CommandRecord& record) {
  const std::uint8_t bank = record.subOperation;
  if (bank > (record.macro.alternate != 0 ? 1 : 15)) {
    debugLog("DeviceRead: macro " + std::to_string(bank) + " cannot be read");
    return 0;
  }
  std::array<std::uint8_t, kMaxMacroImage> image{};
  Report reply{};
  int result = 0;
  if (!replied(request(kind, row.command, bank, 0, row.readLength, reply), result)) return result;
  std::copy_n(replyData(reply).bytes.begin(), kMaxPacketData, image.begin());
  const std::size_t stored = image[2] | image[3] << 8;
  const std::size_t chunks = (stored + 4 + kMaxPacketData - 1) / kMaxPacketData;
  if (chunks < 1 || chunks > kMaxMacroChunks) {
    debugLog("DeviceRead: macro " + std::to_string(bank) + " reports " + std::to_string(stored) + " bytes");
    return 0;
  }
  for (std::size_t chunk = 1; chunk < chunks; ++chunk) {
    const auto address = static_cast<std::uint16_t>(chunk * kMaxPacketData);
    if (request(kind, row.command, bank, address, row.readLength, reply) != ReadStatus::Replied) return 0;
    std::copy_n(replyData(reply).bytes.begin(), kMaxPacketData, image.begin() + static_cast<std::ptrdiff_t>(address));
  }
  // The image as read goes to the start of the macro data.
  std::copy_n(image.begin(), chunks * kMaxPacketData, record.macro.macroData.begin());
  return 1;
}

// The device's own mode says which area holds its parameters and colours.
int DeviceLink::readLighting(DeviceKind kind, const CommandRow& row, CommandRecord& record) {
  Report reply{};
  int result = 0;
  if (!replied(request(kind, row.command, row.bank, 0, row.readLength, reply), result)) return result;
  LightingLayout read = record.lighting;
  decodeLightingFirstArea(replyData(reply), read);
  if (const int area = lightingArea(read.mode); area != 0) {
    Report second{};
    if (request(kind, row.command, row.bank, static_cast<std::uint16_t>(area * kLightingAreaSize), row.readLength,
                second) != ReadStatus::Replied) {
      return 0;
    }
    decodeLightingModeArea(replyData(second), read);
  }
  record.lighting = read;
  return 1;
}

}  // namespace qel::device
