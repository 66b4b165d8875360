// What each operation of the command table sends, byte for byte.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "device/link_rig.h"

namespace qel::device {
namespace {

using namespace test_rig;

// One write case: kind goes through kindOf to pick the device kind and its command record, fill
// sets that record's fields, and the loop below compares the reports sent against expected, both
// overall and on the kind's own command interface.
struct WriteCase {
  const char* name;
  int kind;
  std::function<void(CommandRecord&)> fill;
  std::vector<std::string> expected;  // reports on the kind's command interface
  // What DeviceWrite must return: these cases expect 1 when reports go out and for close, which
  // sends none, and 0 for every other write that sends nothing.
  int result;
};

// Fills a key record with a fixed four-byte payload, so key reports differ only in command, bank
// and offset; a non-zero alternate asks for the alternate-key rule, which uses command 05 where it
// applies.
void key(CommandRecord& r, std::uint8_t operation, int index, int alternate) {
  r.operation = operation;
  r.key.keyIndex = static_cast<std::uint16_t>(index);
  r.key.keyData = {0xAA, 0xBB, 0xCC, 0xDD};
  r.key.alternate = alternate;
}

// Fills a lighting record with fixed values; only mode changes between cases, since the mode
// decides whether a second lighting report is sent and at which offset.
void lighting(CommandRecord& r, std::uint8_t mode) {
  r.operation = op::kLighting;
  r.lighting.mode = mode;
  r.lighting.common = 0x1234;
  r.lighting.parameters = {1, 2, 3, 4};
  r.lighting.colours = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203, 0x040506, 0x070809};
}

// Expected report layout in every case: three fixed leading bytes, the command, the packet number,
// the bank or sub-operation, a two-byte offset low byte first, the data length, then the data.
// Here that is command 09, packet 1, length 0x19, and data starting with mode 03 and common 0x1234
// as 34 12.
const char* const kLightingFirst = "06 00 01 09 01 00 00 00 19 03 34 12";
// Four parameter bytes, then colours as green, red, blue, so 0x112233 gives 22 33 11; 4 + 7 * 3 =
// 25 bytes is the 0x19 length, so the eighth colour 0x070809 is not in the report.
const char* const kLightingColours = "01 02 03 04 22 33 11 55 66 44 88 99 77 bb cc aa ee ff dd 02 03 01 05 06 04";

TEST(CommandTableTest, WritesSendExactlyTheseReports) {
  // Second lighting report, packet 2, at offset area * 25: area 3 gives 0x4b (75) and area 8, from
  // mode 0x48, gives 0xc8 (200).
  const std::string lightingSecond3 = std::string("06 00 01 09 02 00 4b 00 19 ") + kLightingColours;
  const std::string lightingSecond8 = std::string("06 00 01 09 02 00 c8 00 19 ") + kLightingColours;
  // Key rule as the expected bytes show it: command 04, bank index / 160, offset (index % 160) * 4
  // low byte first, so key 159 gives 7c 02 (636) and key 160 gives bank 1 offset 0; a keyboard
  // (kind 2) sends nothing from 320, a mouse (kind 1) from 16. With the alternate flag, index 11
  // goes to command 05 bank 1 offset 4 on every kind tried and index 3 to bank 0 offset 12, while
  // 5, or 14 on a mouse, fall back to command 04.
  const WriteCase cases[] = {
      {"status has no USB write", 2, [](CommandRecord& r) { r.operation = op::kStatus; }, {}, 0},
      {"power level of index 2, high byte first", 2,
       [](CommandRecord& r) {
         // Sub-operation 1 writes one two-byte level at offset index * 2 (here 4), high byte
         // first, so levels[2] 0x1234 goes out as 12 34; index 4 in the next case is past the four
         // levels and sends nothing.
         r.operation = op::kPower;
         r.subOperation = 1;
         r.power.index = 2;
         r.power.levels = {0x1111, 0x2222, 0x1234, 0x4444};
       },
       reports({"06 00 01 02 01 01 04 00 02 12 34"}), 1},
      {"power level index past the four levels",
       2,
       [](CommandRecord& r) {
         r.operation = op::kPower;
         r.subOperation = 1;
         r.power.index = 4;
       },
       {},
       0},
      {"power index byte", 1,
       [](CommandRecord& r) {
         // Sub-operation 2 sends the index itself as one byte at offset 0.
         r.operation = op::kPower;
         r.subOperation = 2;
         r.power.index = 3;
       },
       reports({"06 00 01 02 01 02 00 00 01 03"}), 1},
      {"sleep time low byte first", 2,
       [](CommandRecord& r) {
         // 600 is 0x0258, sent low byte first as 58 02, unlike the power levels.
         r.operation = op::kPower;
         r.subOperation = 3;
         r.power.sleepTime = 600;
       },
       reports({"06 00 01 02 01 03 00 00 02 58 02"}), 1},
      {"second time low byte first", 2,
       [](CommandRecord& r) {
         // 3600 is 0x0E10, sent as 10 0e.
         r.operation = op::kPower;
         r.subOperation = 4;
         r.power.secondTime = 3600;
       },
       reports({"06 00 01 02 01 04 00 00 02 10 0e"}), 1},
      {"option 5", 1,
       [](CommandRecord& r) {
         r.operation = op::kPower;
         r.subOperation = 5;
         r.power.option5 = 7;
       },
       reports({"06 00 01 02 01 05 00 00 01 07"}), 1},
      {"option 6", 1,
       [](CommandRecord& r) {
         r.operation = op::kPower;
         r.subOperation = 6;
         r.power.option6 = 1;
       },
       reports({"06 00 01 02 01 06 00 00 01 01"}), 1},
      {"option 7 is read only",
       1,
       [](CommandRecord& r) {
         r.operation = op::kPower;
         r.subOperation = 7;
         r.power.option7 = 1;
       },
       {},
       0},
      {"power sub-operation 0", 1, [](CommandRecord& r) { r.operation = op::kPower; }, {}, 0},
      {"report rate: low byte of F1", 1,
       [](CommandRecord& r) {
         // Only the low byte of F1 is written, so 0x1204 goes out as 04.
         r.operation = op::kReportRate;
         r.triple.f1 = 0x1204;
       },
       reports({"06 00 01 03 01 00 00 00 01 04"}), 1},
      {"keyboard key 5", 2, [](CommandRecord& r) { key(r, op::kKey, 5, 0); },
       reports({"06 00 01 04 01 00 14 00 04 aa bb cc dd"}), 1},
      {"keyboard key 159", 2, [](CommandRecord& r) { key(r, op::kKey, 159, 0); },
       reports({"06 00 01 04 01 00 7c 02 04 aa bb cc dd"}), 1},
      {"keyboard key 160 goes to bank 1", 2, [](CommandRecord& r) { key(r, op::kKey, 160, 0); },
       reports({"06 00 01 04 01 01 00 00 04 aa bb cc dd"}), 1},
      {"keyboard key 319", 2, [](CommandRecord& r) { key(r, op::kKey, 319, 0); },
       reports({"06 00 01 04 01 01 7c 02 04 aa bb cc dd"}), 1},
      {"keyboard key 320 sends nothing", 2, [](CommandRecord& r) { key(r, op::kKey, 320, 0); }, {}, 0},
      {"mouse key 15", 1, [](CommandRecord& r) { key(r, op::kKey, 15, 0); },
       reports({"06 00 01 04 01 00 3c 00 04 aa bb cc dd"}), 1},
      {"mouse key 16 sends nothing", 1, [](CommandRecord& r) { key(r, op::kKey, 16, 0); }, {}, 0},
      {"other kinds have no key rule", 3, [](CommandRecord& r) { key(r, op::kKey, 1, 0); }, {}, 0},
      {"alternate key 11 on a mouse", 1, [](CommandRecord& r) { key(r, op::kKey, 11, 1); },
       reports({"06 00 01 05 01 01 04 00 04 aa bb cc dd"}), 1},
      {"alternate key 11 on a keyboard", 2, [](CommandRecord& r) { key(r, op::kKeyAlternate, 11, 1); },
       reports({"06 00 01 05 01 01 04 00 04 aa bb cc dd"}), 1},
      {"alternate key 11 on another kind", 3, [](CommandRecord& r) { key(r, op::kKey, 11, 1); },
       reports({"06 00 01 05 01 01 04 00 04 aa bb cc dd"}), 1},
      {"alternate key 3", 2, [](CommandRecord& r) { key(r, op::kKey, 3, 1); },
       reports({"06 00 01 05 01 00 0c 00 04 aa bb cc dd"}), 1},
      {"alternate key 5 falls back to the plain rule", 2, [](CommandRecord& r) { key(r, op::kKey, 5, 1); },
       reports({"06 00 01 04 01 00 14 00 04 aa bb cc dd"}), 1},
      {"alternate key 14 on a mouse falls back", 1, [](CommandRecord& r) { key(r, op::kKey, 14, 1); },
       reports({"06 00 01 04 01 00 38 00 04 aa bb cc dd"}), 1},
      {"alternate key 16 on a mouse sends nothing", 1, [](CommandRecord& r) { key(r, op::kKey, 16, 1); }, {}, 0},
      {"table: heads, eight values and the tail, low byte first", 1,
       [](CommandRecord& r) {
         // Length 0x14 is 20 bytes: two head bytes, eight two-byte values and the two-byte tail,
         // each value low byte first, so 400 is 90 01 and 0x7FFF is ff 7f.
         r.operation = op::kTable;
         r.table.head = 0x11;
         r.table.secondHead = 0x22;
         r.table.values = {400, 800, 1600, 3200, 6400, 0x7FFF, 0, 1};
         r.table.tail = 0x0203;
       },
       reports({"06 00 01 06 01 00 00 00 14 11 22 90 01 20 03 40 06 80 0c 00 19 ff 7f 00 00 01 00 03 02"}), 1},
      {"colours as green, red, blue of 0x00BBGGRR", 1,
       [](CommandRecord& r) {
         // Each colour holds red in its low byte and goes out as green, red, blue: 0x123456 gives
         // 34 56 12 and 0xFF0000 gives 00 00 ff; eight colours make the 0x18 (24) length.
         r.operation = op::kColours;
         r.colours.colours = {0x123456, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0, 0, 0x010203};
       },
       reports({"06 00 01 07 01 00 00 00 18 34 56 12 00 00 ff ff 00 00 00 ff 00 00 00 00 00 00 00 00 00 00 02 03 01"}),
       1},
      {"lighting mode 3: the first area and area 3", 2, [](CommandRecord& r) { lighting(r, 0x03); },
       reports({kLightingFirst, lightingSecond3.c_str()}), 1},
      {"lighting mode bits 0-5 give area 8", 2, [](CommandRecord& r) { lighting(r, 0x48); },
       reports({"06 00 01 09 01 00 00 00 19 48 34 12", lightingSecond8.c_str()}), 1},
      {"lighting mode 9 sends only the first area", 2, [](CommandRecord& r) { lighting(r, 0x09); },
       reports({"06 00 01 09 01 00 00 00 19 09 34 12"}), 1},
      {"lighting mode 0 sends only the first area", 2, [](CommandRecord& r) { lighting(r, 0x00); },
       reports({"06 00 01 09 01 00 00 00 19 00 34 12"}), 1},
      {"option 10/1: low byte of F1", 2,
       [](CommandRecord& r) {
         // Option sub-operations 1 and 5 send one byte with the sub-operation as bank; F1 0x105
         // loses its high byte and goes out as 05, and sub-operation 5 takes F2 instead.
         r.operation = op::kOption;
         r.subOperation = 1;
         r.triple.f1 = 0x105;
       },
       reports({"06 00 01 0a 01 01 00 00 01 05"}), 1},
      {"option 10/5: low byte of F2", 2,
       [](CommandRecord& r) {
         r.operation = op::kOption;
         r.subOperation = 5;
         r.triple.f2 = 0x3C;
       },
       reports({"06 00 01 0a 01 05 00 00 01 3c"}), 1},
      {"option 10/2 sends nothing",
       2,
       [](CommandRecord& r) {
         r.operation = op::kOption;
         r.subOperation = 2;
       },
       {},
       0},
      {"raw block 1", 2,
       [](CommandRecord& r) {
         // Raw sub-operations send their block unchanged: block 1 is eight bytes, block 2 sixteen
         // (length 0x10).
         r.operation = op::kRaw;
         r.subOperation = 1;
         r.raw.block1 = {1, 2, 3, 4, 5, 6, 7, 8};
       },
       reports({"06 00 01 70 01 01 00 00 08 01 02 03 04 05 06 07 08"}), 1},
      {"raw block 2", 2,
       [](CommandRecord& r) {
         r.operation = op::kRaw;
         r.subOperation = 2;
         for (std::size_t i = 0; i < 16; ++i) r.raw.block2[i] = static_cast<std::uint8_t>(0xF0 + i);
       },
       reports({"06 00 01 70 01 02 00 00 10 f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff"}), 1},
      {"raw sub-operation 3 sends nothing",
       2,
       [](CommandRecord& r) {
         r.operation = op::kRaw;
         r.subOperation = 3;
       },
       {},
       0},
      {"raw single block", 1,
       [](CommandRecord& r) {
         // Single-block raw uses command 71 with bank 01 and sends block 1.
         r.operation = op::kRawSingle;
         r.raw.block1 = {8, 7, 6, 5, 4, 3, 2, 1};
       },
       reports({"06 00 01 71 01 01 00 00 08 08 07 06 05 04 03 02 01"}), 1},
      {"close returns 1 and sends nothing", 1, [](CommandRecord& r) { r.operation = op::kClose; }, {}, 1},
      {"bridge query without a bridge", 2, [](CommandRecord& r) { r.operation = op::kBridgeQuery; }, {}, 0},
      {"unknown operation", 2, [](CommandRecord& r) { r.operation = 0x42; }, {}, 0},
  };
  // Each case gets its own Rig, so the sent reports belong to that case only.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    CommandRecord& record = rig.link->commandRecord(kindOf(c.kind));
    c.fill(record);
    EXPECT_EQ(rig.link->DeviceWrite(kindOf(c.kind)), c.result);
    EXPECT_EQ(rig.fake->sentHex(), c.expected);
    // Both lists matching shows that no report went to another interface.
    EXPECT_EQ(rig.fake->sentHex(rig.commandPath(kindOf(c.kind))), c.expected) << "sent to the kind's own interface";
  }
}

// With the shortcut flag DeviceWrite sends the kind's key shortcut instead of its record: one
// report of eight four-byte slots (length 0x20) placed by the key rule from the shortcut's own
// index, so index 8 gives offset 0x20 and 160 gives bank 1 offset 0.
TEST(CommandTableTest, KeyShortcutSendsEightSlotsFromItsOwnIndex) {
  struct Case {
    int kind;
    std::int16_t index;
    const char* header;  // empty: nothing is sent
  };
  for (const Case c : {Case{2, 160, "06 00 01 04 01 01 00 00 20"}, Case{2, 8, "06 00 01 04 01 00 20 00 20"},
                       Case{1, 8, "06 00 01 04 01 00 20 00 20"}, Case{2, -1, ""}, Case{1, 16, ""}}) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " index " << c.index);
    Rig rig;
    rig.link->commandRecord(kindOf(c.kind)).operation = op::kClose;  // the record is not used
    KeyShortcut& shortcut = rig.link->keyShortcut(kindOf(c.kind));
    shortcut.keyIndex = c.index;
    // Slot bytes 0 to 31 make the expected data counting(32).
    for (std::size_t i = 0; i < shortcut.keys.size(); ++i) shortcut.keys[i] = static_cast<std::uint8_t>(i);
    const int result = rig.link->DeviceWrite(kindOf(c.kind), true);
    // An empty header marks an index out of range: -1 on a keyboard or 16 on a mouse sends nothing
    // and returns 0.
    if (*c.header == '\0') {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(rig.fake->sentHex().empty());
      continue;
    }
    EXPECT_EQ(result, 1);
    // Parsing and printing again puts the expected text in the same form toHex gives sentHex.
    const Bytes expected = hexBytes(std::string(c.header) + " " + toHex(counting(32)));
    EXPECT_EQ(rig.fake->sentHex(), std::vector<std::string>{toHex(expected)});
  }
}

// A device image of the given size: its bytes count up from 0.
MacroImageEncoder encoderOf(std::size_t size) {
  // The macro data is ignored, so every record gets the same image.
  return [size](std::span<const std::uint8_t, kMacroDataSize>) { return std::optional<Bytes>(counting(size)); };
}

// The image goes out in 32-byte packets numbered from 1, each at offset 32 times its position and
// all in the bank given by the sub-operation: 70 bytes give packets of 32, 32 and 6 at offsets
// 0x00, 0x20 and 0x40.
TEST(CommandTableTest, MacroImageGoesInPacketsOfThirtyTwoBytes) {
  Rig rig;
  rig.link->setMacroImageEncoder(encoderOf(70));
  CommandRecord& record = rig.link->commandRecord(DeviceKind::Keyboard);
  record.operation = op::kMacro;
  record.subOperation = 3;  // the macro number is the bank
  // Index 200 is still sent, as a keyboard has no macro key limit.
  record.macro.macroIndex = 200;
  EXPECT_EQ(rig.link->DeviceWrite(DeviceKind::Keyboard), 1);
  const Bytes image = counting(70);
  // Hex of count image bytes from position from, to build each packet's expected data.
  const auto part = [&](std::size_t from, std::size_t count) {
    return toHex(std::span<const std::uint8_t>(image).subspan(from, count));
  };
  EXPECT_EQ(rig.fake->sentHex(), reports({("06 00 01 08 01 03 00 00 20 " + part(0, 32)).c_str(),
                                          ("06 00 01 08 02 03 20 00 20 " + part(32, 32)).c_str(),
                                          ("06 00 01 08 03 03 40 00 06 " + part(64, 6)).c_str()}));
}

// Image size and key index each decide whether anything is sent: 512 bytes, sixteen full packets,
// is the most and 513 sends nothing; on a mouse key 16 sends nothing with or without the alternate
// flag.
TEST(CommandTableTest, MacroImageLimits) {
  struct Case {
    const char* name;
    int kind;
    std::size_t imageSize;
    int keyIndex;
    int alternate;
    std::size_t packets;
  };
  const Case cases[] = {
      {"512 bytes fill 16 packets", 2, 512, 0, 0, 16},         {"513 bytes send nothing", 2, 513, 0, 0, 0},
      {"a keyboard has no key limit", 2, 4, 300, 0, 1},        {"mouse key 15", 1, 4, 15, 0, 1},
      {"mouse key 16 sends nothing", 1, 4, 16, 0, 0},          {"mouse alternate key 13 counts as 3", 1, 4, 13, 1, 1},
      {"mouse key 13 without the flag sends", 1, 4, 13, 0, 1}, {"mouse alternate key 16 sends nothing", 1, 4, 16, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.link->setMacroImageEncoder(encoderOf(c.imageSize));
    CommandRecord& record = rig.link->commandRecord(kindOf(c.kind));
    record.operation = op::kMacro;
    record.macro.macroIndex = static_cast<std::uint16_t>(c.keyIndex);
    record.macro.alternate = c.alternate;
    // DeviceWrite returns 1 exactly when packets go out.
    EXPECT_EQ(rig.link->DeviceWrite(kindOf(c.kind)), c.packets ? 1 : 0);
    EXPECT_EQ(rig.fake->sentHex().size(), c.packets);
  }
}

// Both a missing encoder and an encoder that returns no image leave the write at 0 with no
// reports.
TEST(CommandTableTest, MacroWithoutEncoderOrImageSendsNothing) {
  Rig rig;
  rig.link->commandRecord(DeviceKind::Keyboard).operation = op::kMacro;
  EXPECT_EQ(rig.link->DeviceWrite(DeviceKind::Keyboard), 0);
  rig.link->setMacroImageEncoder([](std::span<const std::uint8_t, kMacroDataSize>) { return std::optional<Bytes>(); });
  EXPECT_EQ(rig.link->DeviceWrite(DeviceKind::Keyboard), 0);
  EXPECT_TRUE(rig.fake->sentHex().empty());
}

TEST(CommandTableTest, MacroImageEncoderSeesTheRecordsMacroData) {
  Rig rig;
  Bytes seen;
  // The encoder gets the record's macro data as a fixed-size span and keeps its first four bytes.
  rig.link->setMacroImageEncoder([&](std::span<const std::uint8_t, kMacroDataSize> data) {
    seen.assign(data.begin(), data.begin() + 4);
    return std::optional<Bytes>(counting(4));
  });
  CommandRecord& record = rig.link->commandRecord(DeviceKind::Mouse);
  record.operation = op::kMacro;
  // Position 8 of the block is the first byte of the macro data.
  record.bytes()[8] = 0x5A;
  // Byte 11 is the fourth macro byte, so seen ends in a5 with the two bytes between still zero.
  record.bytes()[11] = 0xA5;
  EXPECT_EQ(rig.link->DeviceWrite(DeviceKind::Mouse), 1);
  EXPECT_EQ(toHex(seen), "5a 00 00 a5");
}

// Checks the byte layout behind bytes(): the operation at 0, the key index at 4 low byte first,
// the four key bytes at 6, and alternate as four bytes from 12.
TEST(CommandTableTest, RecordPositionsMatchTheLayouts) {
  CommandRecord record;
  record.operation = op::kKey;
  record.key.keyIndex = 0x0102;
  record.key.keyData = {0x0A, 0x00, 0x07, 0x00};
  record.key.alternate = 1;
  const auto bytes = record.bytes();
  EXPECT_EQ(bytes.size(), kCommandBlockSize);
  EXPECT_EQ(toHex(bytes.first(16)), "04 00 00 00 02 01 0a 00 07 00 00 00 01 00 00 00");
  // The span taken before clear is read after the power fields are set, so it must view the
  // record's own storage rather than a copy.
  record.clear();
  record.power.index = 2;
  record.power.levels = {0x1122, 0x3344, 0x5566, 0x7788};
  // The power index sits at 4 as two bytes and the four levels follow from 6, each low byte first
  // in memory, though the power-level report sends them high byte first.
  EXPECT_EQ(toHex(bytes.subspan(4, 10)), "02 00 22 11 44 33 66 55 88 77");
}

}  // namespace
}  // namespace qel::device
