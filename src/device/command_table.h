#pragma once
// The device commands as one table: a row per operation (and sub-operation where
// the operation has several) with the command byte it travels as, its bank, its
// read length and how its record fields become packet data and back. DeviceWrite
// and DeviceRead look the row up; nothing else knows a command byte.
//
// Rows marked with a special handler carry their command byte too, but their
// packets (or their lack of one) are made by the device link's own code: the
// direct open, the Bluetooth text, the key-address rule, the macro image, the
// two-area lighting record, the close and the bridge query.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "device/command_record.h"
#include "device/report_format.h"

namespace qel::device {

// The data of one packet to send: where it goes and its bytes.
struct PacketData {
  std::uint16_t address = 0;
  std::array<std::uint8_t, kMaxPacketData> bytes{};
  std::size_t size = 0;

  void put(std::uint8_t value) { bytes[size++] = value; }
  std::span<const std::uint8_t> data() const { return {bytes.data(), size}; }
};

// A ready reply: its data bytes (report byte 9 on) and its length byte.
struct ReplyData {
  std::span<const std::uint8_t, kMaxPacketData> bytes;
  std::uint8_t length = 0;
};

// nullopt: the record's fields give no packet (nothing is sent, the write fails).
using EncodeFields = std::optional<PacketData> (*)(const CommandRecord& record);
// Stores a reply into the record's fields.
using DecodeFields = void (*)(const ReplyData& reply, CommandRecord& record);

enum class Special : std::uint8_t {
  None,            // encode and decode say it all
  DirectOpen,      // write: opens the device's interfaces, sends no packet
  BluetoothText,   // write: a text command through the bridge; the read is the row's decode
  KeyAddress,      // the key index picks command, bank and address (key_address.h); the
                   // key shortcut, eight slots in one packet, goes by the same rule
  MacroImage,      // the macro image in packets of 32 bytes, bank = macro number
  LightingRecord,  // the first area, then the area the mode names
  Close,           // write: closes the directly opened handles, sends no packet
  BridgeQuery,     // write: asks the Bluetooth bridge for its status, sends no packet
};

struct CommandRow {
  std::uint8_t operation;
  std::optional<std::uint8_t> subOperation;  // nullopt: the row serves every sub-operation
  std::uint8_t command;                      // the packet's command byte (a read sets bit 7)
  std::uint8_t bank;
  std::uint8_t readLength;  // data bytes a read asks for; 0 = the row has no read
  Special special;
  EncodeFields encode;  // null: no write (or the special handler's)
  DecodeFields decode;  // null: no plain read (or the special handler's)
};

// The lighting record (operation 9) lives in areas of 25 bytes: area 0 holds the
// mode and the common value, area n (1-8, the mode's low six bits) the mode's
// parameters and its first seven colours.
inline constexpr std::size_t kLightingAreaSize = 25;
// The mode's area, or 0 when the mode names none.
int lightingArea(std::uint8_t mode);
PacketData lightingFirstArea(const LightingLayout& lighting);
PacketData lightingModeArea(const LightingLayout& lighting);
// Take mode and common value, or parameters and colours 0-6; other fields stay.
void decodeLightingFirstArea(const ReplyData& reply, LightingLayout& lighting);
void decodeLightingModeArea(const ReplyData& reply, LightingLayout& lighting);

// Every row, in operation order.
std::span<const CommandRow> commandTable();
// The row of an operation and sub-operation; null when there is none.
[[nodiscard]] const CommandRow* findCommand(std::uint8_t operation, std::uint8_t subOperation);
// The command byte of an operation (one of op::); every row of an operation has the same.
[[nodiscard]] std::uint8_t commandOf(std::uint8_t operation);

}  // namespace qel::device
