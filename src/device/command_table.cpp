#include "device/command_table.h"

#include <algorithm>

namespace qel::device {

namespace {

// ---- Field forms on the wire, each said once ----

// Stamps (power levels): high byte first. The device keeps them that way and
// answers the stamp read (2/1) with all four in the same order, so a stamp written
// here reads back equal.
void putStamp(PacketData& out, std::uint16_t value) {
  out.put(static_cast<std::uint8_t>(value >> 8));
  out.put(static_cast<std::uint8_t>(value & 0xFF));
}
std::uint16_t stampAt(const std::uint8_t* d) { return static_cast<std::uint16_t>(d[0] << 8 | d[1]); }

// Sleep and power-down seconds, table values, the table tail and the lighting
// common value: low byte, high byte, the device's own word order for counts and
// masks.
void putWord(PacketData& out, std::uint32_t value) {
  out.put(static_cast<std::uint8_t>(value & 0xFF));
  out.put(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}
std::uint16_t wordAt(const std::uint8_t* d) { return static_cast<std::uint16_t>(d[0] | d[1] << 8); }

// Colours: three bytes, bits 8-15, 0-7 and 16-23 of the record's value. Callers
// store 0x00BBGGRR, so the device gets green, red, blue of the colour shown on the page.
void putColour(PacketData& out, std::int32_t colour) {
  const auto value = static_cast<std::uint32_t>(colour);
  out.put(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  out.put(static_cast<std::uint8_t>(value & 0xFF));
  out.put(static_cast<std::uint8_t>((value >> 16) & 0xFF));
}
std::int32_t colourAt(const std::uint8_t* d) { return d[2] * 65536 + d[0] * 256 + d[1]; }

// Single-byte settings read back into a wider field keep the field's other bytes:
// the device answers only the low byte.
void replaceLowByte(std::int32_t& field, std::uint8_t value) {
  field = static_cast<std::int32_t>((static_cast<std::uint32_t>(field) & ~0xFFu) | value);
}
std::uint8_t lowByteOf(std::int32_t value) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFF);
}

PacketData one(std::uint8_t value) {
  PacketData out;
  out.put(value);
  return out;
}

constexpr std::size_t kLightingAreaColours = 7;

// ---- Encodes and decodes by operation ----

void decodeStatus(const ReplyData& reply, CommandRecord& r) {
  r.triple.f1 = reply.bytes[0];
  r.triple.f2 = reply.bytes[1];
  r.triple.f3 = reply.bytes[2];
}

// 2/1 writes one profile's stamp at address index x 2; the read answers all four.
std::optional<PacketData> encodeStamp(const CommandRecord& r) {
  if (r.power.index >= r.power.levels.size()) return std::nullopt;
  PacketData out;
  out.address = static_cast<std::uint16_t>(r.power.index * 2);
  putStamp(out, r.power.levels[r.power.index]);
  return out;
}
void decodeStamps(const ReplyData& reply, CommandRecord& r) {
  for (std::size_t i = 0; i < r.power.levels.size(); ++i) r.power.levels[i] = stampAt(&reply.bytes[i * 2]);
}

std::optional<PacketData> encodeProfile(const CommandRecord& r) { return one(r.power.index); }
void decodeProfile(const ReplyData& reply, CommandRecord& r) { r.power.index = reply.bytes[0]; }

std::optional<PacketData> encodeSleepTime(const CommandRecord& r) {
  PacketData out;
  putWord(out, r.power.sleepTime);
  return out;
}
void decodeSleepTime(const ReplyData& reply, CommandRecord& r) { r.power.sleepTime = wordAt(reply.bytes.data()); }

std::optional<PacketData> encodePowerDownTime(const CommandRecord& r) {
  PacketData out;
  putWord(out, r.power.secondTime);
  return out;
}
void decodePowerDownTime(const ReplyData& reply, CommandRecord& r) { r.power.secondTime = wordAt(reply.bytes.data()); }

std::optional<PacketData> encodeOption5(const CommandRecord& r) { return one(r.power.option5); }
void decodeOption5(const ReplyData& reply, CommandRecord& r) { r.power.option5 = reply.bytes[0]; }
std::optional<PacketData> encodeOption6(const CommandRecord& r) { return one(r.power.option6); }
void decodeOption6(const ReplyData& reply, CommandRecord& r) { r.power.option6 = reply.bytes[0]; }
void decodeOption7(const ReplyData& reply, CommandRecord& r) { r.power.option7 = reply.bytes[0]; }

std::optional<PacketData> encodeF1LowByte(const CommandRecord& r) { return one(lowByteOf(r.triple.f1)); }
void decodeF1LowByte(const ReplyData& reply, CommandRecord& r) { replaceLowByte(r.triple.f1, reply.bytes[0]); }
std::optional<PacketData> encodeF2LowByte(const CommandRecord& r) { return one(lowByteOf(r.triple.f2)); }
void decodeF2LowByte(const ReplyData& reply, CommandRecord& r) { replaceLowByte(r.triple.f2, reply.bytes[0]); }

// The write sends each value as a word; the device answers one byte per value.
std::optional<PacketData> encodeTable(const CommandRecord& r) {
  PacketData out;
  out.put(r.table.head);
  out.put(r.table.secondHead);
  for (const std::int32_t value : r.table.values) putWord(out, static_cast<std::uint32_t>(value));
  putWord(out, static_cast<std::uint32_t>(r.table.tail));
  return out;
}
void decodeTable(const ReplyData& reply, CommandRecord& r) {
  r.table.head = reply.bytes[0];
  r.table.secondHead = reply.bytes[1];
  for (std::size_t i = 0; i < r.table.values.size(); ++i) r.table.values[i] = reply.bytes[2 + i];
}

std::optional<PacketData> encodeColours(const CommandRecord& r) {
  PacketData out;
  for (const std::int32_t colour : r.colours.colours) putColour(out, colour);
  return out;
}
void decodeColours(const ReplyData& reply, CommandRecord& r) {
  for (std::size_t j = 0; j < r.colours.colours.size(); ++j) r.colours.colours[j] = colourAt(&reply.bytes[j * 3]);
}

// Raw blocks go as they are; a read copies as many bytes as the reply says, from
// the block on (at most 32, which the record holds past either block).
template <std::size_t Offset, std::size_t Size>
std::optional<PacketData> encodeRaw(const CommandRecord& r) {
  PacketData out;
  const auto block = r.bytes().subspan(4 + Offset, Size);
  std::copy(block.begin(), block.end(), out.bytes.begin());
  out.size = Size;
  return out;
}
template <std::size_t Offset>
void decodeRaw(const ReplyData& reply, CommandRecord& r) {
  std::copy_n(reply.bytes.begin(), reply.length, r.bytes().begin() + static_cast<std::ptrdiff_t>(4 + Offset));
}
constexpr std::size_t kBlock1 = offsetof(RawLayout, block1);
constexpr std::size_t kBlock2 = offsetof(RawLayout, block2);
constexpr std::size_t kBlock1Size = sizeof(RawLayout::block1);
constexpr std::size_t kBlock2Size = sizeof(RawLayout::block2);

// ---- The table ----

using S = Special;

// clang-format off
constexpr CommandRow kRows[] = {
//  operation        sub-operation         cmd   bank len special            encode                           decode
  {op::kOpen,        std::nullopt,         0x00, 0,   0,  S::DirectOpen,     nullptr,                         nullptr},
  {op::kStatus,      std::nullopt,         0x01, 0,   3,  S::BluetoothText,  nullptr,                         decodeStatus},
  {op::kPower,       power::kStamp,        0x02, 1,   8,  S::None,           encodeStamp,                     decodeStamps},
  {op::kPower,       power::kSelectProfile,0x02, 2,   1,  S::None,           encodeProfile,                   decodeProfile},
  {op::kPower,       power::kSleepTime,    0x02, 3,   2,  S::None,           encodeSleepTime,                 decodeSleepTime},
  {op::kPower,       power::kPowerDownTime,0x02, 4,   2,  S::None,           encodePowerDownTime,             decodePowerDownTime},
  {op::kPower,       power::kLineRipple,   0x02, 5,   1,  S::None,           encodeOption5,                   decodeOption5},
  {op::kPower,       power::kLiftOff,      0x02, 6,   1,  S::None,           encodeOption6,                   decodeOption6},
  {op::kPower,       power::kOption7,      0x02, 7,   1,  S::None,           nullptr,                         decodeOption7},
  {op::kReportRate,  std::nullopt,         0x03, 0,   1,  S::None,           encodeF1LowByte,                 decodeF1LowByte},
  {op::kKey,         std::nullopt,         0x04, 0,   4,  S::KeyAddress,     nullptr,                         nullptr},
  {op::kKeyAlternate,std::nullopt,         0x05, 0,   4,  S::KeyAddress,     nullptr,                         nullptr},
  {op::kTable,       std::nullopt,         0x06, 0,   20, S::None,           encodeTable,                     decodeTable},
  {op::kColours,     std::nullopt,         0x07, 0,   24, S::None,           encodeColours,                   decodeColours},
  {op::kMacro,       std::nullopt,         0x08, 0,   32, S::MacroImage,     nullptr,                         nullptr},
  {op::kLighting,    std::nullopt,         0x09, 0,   25, S::LightingRecord, nullptr,                         nullptr},
  {op::kOption,      option::kSub1,        0x0A, 1,   1,  S::None,           encodeF1LowByte,                 decodeF1LowByte},
  {op::kOption,      option::kSub5,        0x0A, 5,   1,  S::None,           encodeF2LowByte,                 decodeF2LowByte},
  {op::kRaw,         raw::kBlock1,         0x70, 1,   8,  S::None,           encodeRaw<kBlock1, kBlock1Size>, decodeRaw<kBlock1>},
  {op::kRaw,         raw::kBlock2,         0x70, 2,   16, S::None,           encodeRaw<kBlock2, kBlock2Size>, decodeRaw<kBlock2>},
  {op::kRawSingle,   std::nullopt,         0x71, 1,   8,  S::None,           encodeRaw<kBlock1, kBlock1Size>, decodeRaw<kBlock1>},
  {op::kClose,       std::nullopt,         0x80, 0,   0,  S::Close,          nullptr,                         nullptr},
  {op::kBridgeQuery, std::nullopt,         0x81, 0,   0,  S::BridgeQuery,    nullptr,                         nullptr},
};
// clang-format on

}  // namespace

std::span<const CommandRow> commandTable() { return kRows; }

int lightingArea(std::uint8_t mode) {
  const int area = mode & 0x3F;
  return area >= 1 && area <= 8 ? area : 0;
}

PacketData lightingFirstArea(const LightingLayout& lighting) {
  PacketData out;
  out.put(lighting.mode);
  putWord(out, lighting.common);
  out.size = kLightingAreaSize;
  return out;
}

// Colour 7 has no room in the area.
PacketData lightingModeArea(const LightingLayout& lighting) {
  PacketData out;
  for (const std::uint8_t parameter : lighting.parameters) out.put(parameter);
  for (std::size_t i = 0; i < kLightingAreaColours; ++i) putColour(out, lighting.colours[i]);
  return out;
}

void decodeLightingFirstArea(const ReplyData& reply, LightingLayout& lighting) {
  lighting.mode = reply.bytes[0];
  lighting.common = wordAt(&reply.bytes[1]);
}

void decodeLightingModeArea(const ReplyData& reply, LightingLayout& lighting) {
  std::copy_n(reply.bytes.begin(), lighting.parameters.size(), lighting.parameters.begin());
  for (std::size_t j = 0; j < kLightingAreaColours; ++j) lighting.colours[j] = colourAt(&reply.bytes[4 + j * 3]);
}

const CommandRow* findCommand(std::uint8_t operation, std::uint8_t subOperation) {
  const auto row = std::find_if(std::begin(kRows), std::end(kRows), [&](const CommandRow& r) {
    return r.operation == operation && (!r.subOperation || *r.subOperation == subOperation);
  });
  return row == std::end(kRows) ? nullptr : &*row;
}

std::uint8_t commandOf(std::uint8_t operation) {
  const auto row =
      std::find_if(std::begin(kRows), std::end(kRows), [&](const CommandRow& r) { return r.operation == operation; });
  return row == std::end(kRows) ? operation : row->command;
}

}  // namespace qel::device
