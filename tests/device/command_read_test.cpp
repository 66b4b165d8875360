// How each read of the command table asks, and how the answer is decoded back
// into the record.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "device/link_rig.h"

namespace qel::device {
namespace {

using namespace test_rig;

// Answer data for the second lighting request: four parameter bytes and then seven three-byte
// colours, 25 bytes in all. Each colour comes green, red, blue, so "22 33 11" decodes to 0x112233,
// and the record's eighth colour stays 0.
const char* const kLightingColours = "01 02 03 04 22 33 11 55 66 44 88 99 77 bb cc aa ee ff dd 02 03 01 05 06 04";

// One read case. fill sets up the record of the given kind, requests lists the reports DeviceRead
// must send, and answers holds the data replied to each request in turn. check inspects the record
// afterwards, and result is DeviceRead's return value: 1 after a read, 0 when nothing was asked.
struct ReadCase {
  const char* name;
  int kind;
  std::function<void(CommandRecord&)> fill;
  std::vector<std::string> requests;  // reports sent
  std::vector<const char*> answers;   // answer data to each request
  std::function<void(const CommandRecord&)> check;
  int result;
};

// Sets up a key read. The cases show the plain set accepts keys up to 15, while the alternate set
// accepts only key 1.
void keyRead(CommandRecord& r, int index, int alternate) {
  r.operation = op::kKey;
  r.key.keyIndex = static_cast<std::uint16_t>(index);
  r.key.alternate = alternate;
}

TEST(CommandTableTest, ReadsAskAndDecode) {
  const ReadCase cases[] = {
      {"status, battery and third byte",
       2,
       [](CommandRecord& r) { r.operation = op::kStatus; },
       reports({"06 00 01 81 01 00 00 00 03 00 00 00"}),
       {"01 e4 07"},
       [](const CommandRecord& r) {
         // The answer "01 e4 07" fills F1, F2 and F3, one byte each.
         EXPECT_EQ(r.triple.f1, 1);
         EXPECT_EQ(r.triple.f2, 0xE4);
         EXPECT_EQ(r.triple.f3, 7);
       },
       1},
      {"four levels, high byte first",
       1,
       [](CommandRecord& r) {
         r.operation = op::kPower;
         r.subOperation = 1;
         r.power.index = 3;
       },
       reports({"06 00 01 82 01 01 00 00 08 00 00 00 00 00 00 00 00"}),
       {"12 34 56 78 9a bc de f0"},
       [](const CommandRecord& r) {
         // Eight bytes make four 16-bit levels, high byte first, so 12 34 gives 0x1234. The index
         // set before the read stays 3.
         EXPECT_EQ(r.power.levels, (std::array<std::uint16_t, 4>{0x1234, 0x5678, 0x9ABC, 0xDEF0}));
         EXPECT_EQ(r.power.index, 3);
       },
       1},
      {"index byte",
       1,
       [](CommandRecord& r) {
         r.operation = op::kPower;
         r.subOperation = 2;
       },
       reports({"06 00 01 82 01 02 00 00 01 00"}),
       {"02"},
       [](const CommandRecord& r) { EXPECT_EQ(r.power.index, 2); },
       1},
      {"sleep time, low byte first",
       2,
       [](CommandRecord& r) {
         // The answer 58 02 is read low byte first, giving 0x0258 = 600.
         r.operation = op::kPower;
         r.subOperation = 3;
       },
       reports({"06 00 01 82 01 03 00 00 02 00 00"}),
       {"58 02"},
       [](const CommandRecord& r) { EXPECT_EQ(r.power.sleepTime, 600); },
       1},
      {"second time",
       2,
       [](CommandRecord& r) {
         // The answer 10 0e is read low byte first, giving 0x0e10 = 3600.
         r.operation = op::kPower;
         r.subOperation = 4;
       },
       reports({"06 00 01 82 01 04 00 00 02 00 00"}),
       {"10 0e"},
       [](const CommandRecord& r) { EXPECT_EQ(r.power.secondTime, 3600); },
       1},
      {"option 5",
       1,
       [](CommandRecord& r) {
         r.operation = op::kPower;
         r.subOperation = 5;
       },
       reports({"06 00 01 82 01 05 00 00 01 00"}),
       {"09"},
       [](const CommandRecord& r) { EXPECT_EQ(r.power.option5, 9); },
       1},
      {"option 6",
       1,
       [](CommandRecord& r) {
         r.operation = op::kPower;
         r.subOperation = 6;
       },
       reports({"06 00 01 82 01 06 00 00 01 00"}),
       {"01"},
       [](const CommandRecord& r) { EXPECT_EQ(r.power.option6, 1); },
       1},
      {"option 7 (read only)",
       1,
       [](CommandRecord& r) {
         r.operation = op::kPower;
         r.subOperation = 7;
       },
       reports({"06 00 01 82 01 07 00 00 01 00"}),
       {"03"},
       [](const CommandRecord& r) { EXPECT_EQ(r.power.option7, 3); },
       1},
      {"power sub-operation 8 asks nothing",
       1,
       [](CommandRecord& r) {
         // Sub-operation 8 sends no request and returns 0.
         r.operation = op::kPower;
         r.subOperation = 8;
       },
       {},
       {},
       nullptr,
       0},
      {"report rate keeps F1's upper bytes",
       1,
       [](CommandRecord& r) {
         r.operation = op::kReportRate;
         // Only the low byte comes from the answer: 0x1200 with the answer 04 becomes 0x1204.
         r.triple.f1 = 0x1200;
       },
       reports({"06 00 01 83 01 00 00 00 01 00"}),
       {"04"},
       [](const CommandRecord& r) { EXPECT_EQ(r.triple.f1, 0x1204); },
       1},
      {"key 15",
       2,
       [](CommandRecord& r) { keyRead(r, 15, 0); },
       reports({"06 00 01 84 01 00 3c 00 04 00 00 00 00"}),
       {"aa bb cc dd"},
       [](const CommandRecord& r) {
         // This request carries 3c 00 (60), and the alternate key 1 request below carries 04 00
         // (4): four times the key index in both. The four answer bytes become keyData in order.
         EXPECT_EQ(r.key.keyData, (std::array<std::uint8_t, 4>{0xAA, 0xBB, 0xCC, 0xDD}));
       },
       1},
      {"key 16 cannot be asked for, whatever the kind",
       2,
       [](CommandRecord& r) { keyRead(r, 16, 0); },
       {},
       {},
       nullptr,
       0},
      {"alternate key 1",
       1,
       [](CommandRecord& r) { keyRead(r, 1, 1); },
       reports({"06 00 01 85 01 00 04 00 04 00 00 00 00"}),
       {"01 02 03 04"},
       [](const CommandRecord& r) {
         EXPECT_EQ(r.key.keyData, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
       },
       1},
      {"alternate key 2 cannot be asked for", 1, [](CommandRecord& r) { keyRead(r, 2, 1); }, {}, {}, nullptr, 0},
      {"table: one byte per value",
       1,
       [](CommandRecord& r) { r.operation = op::kTable; },
       reports({"06 00 01 86 01 00 00 00 14 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}),
       {"11 22 01 02 03 04 05 06 07 08 ff ff"},
       [](const CommandRecord& r) {
         // The request asks for 0x14 (20) bytes. The first two answer bytes fill head and
         // secondHead, and the next eight fill the values, one byte each. The closing ff ff appear
         // in none of the checked fields.
         EXPECT_EQ(r.table.head, 0x11);
         EXPECT_EQ(r.table.secondHead, 0x22);
         EXPECT_EQ(r.table.values, (std::array<std::int32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
       },
       1},
      {"colours from green, red, blue (0x00BBGGRR)",
       1,
       [](CommandRecord& r) { r.operation = op::kColours; },
       reports({"06 00 01 87 01 00 00 00 18 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}),
       {"34 56 12 00 00 ff ff 00 00 00 ff 00 00 00 00 00 00 00 00 00 00 02 03 01"},
       [](const CommandRecord& r) {
         // Each colour is three answer bytes in green, red, blue order, packed as 0x00BBGGRR. So
         // 34 56 12 gives 0x123456, 00 00 ff gives 0xFF0000, and 02 03 01 gives 0x010203.
         EXPECT_EQ(r.colours.colours,
                   (std::array<std::int32_t, 8>{0x123456, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0, 0, 0x010203}));
       },
       1},
      {"lighting: the first area, then the mode's area",
       2,
       [](CommandRecord& r) { r.operation = op::kLighting; },
       reports({"06 00 01 89 01 00 00 00 19 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                "00 00 00 00",
                "06 00 01 89 02 00 4b 00 19 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                "00 00 00 00"}),
       {"03 34 12", kLightingColours},
       [](const CommandRecord& r) {
         // The first answer gives mode 3 and a common value of 0x1234 from 34 12, low byte first.
         // The second request carries 4b (75, mode 3 times the 25 bytes asked for), and its answer
         // fills the parameters and colours.
         EXPECT_EQ(r.lighting.mode, 3);
         EXPECT_EQ(r.lighting.common, 0x1234);
         EXPECT_EQ(r.lighting.parameters, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
         EXPECT_EQ(r.lighting.colours, (std::array<std::int32_t, 8>{0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF,
                                                                    0x010203, 0x040506, 0}));
       },
       1},
      {"lighting: a mode without an area asks once",
       2,
       [](CommandRecord& r) { r.operation = op::kLighting; },
       reports({"06 00 01 89 01 00 00 00 19 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                "00 00 00 00"}),
       {"00 07 00"},
       [](const CommandRecord& r) {
         // With mode 0 there is no second request, so only one answer is taken.
         EXPECT_EQ(r.lighting.mode, 0);
         EXPECT_EQ(r.lighting.common, 7);
       },
       1},
      {"option 10/1 into F1's low byte",
       2,
       [](CommandRecord& r) {
         r.operation = op::kOption;
         r.subOperation = 1;
         // Only F1's low byte is replaced: 0x300 with the answer 05 gives 0x305.
         r.triple.f1 = 0x300;
       },
       reports({"06 00 01 8a 01 01 00 00 01 00"}),
       {"05"},
       [](const CommandRecord& r) { EXPECT_EQ(r.triple.f1, 0x305); },
       1},
      {"option 10/5 into F2's low byte",
       2,
       [](CommandRecord& r) {
         r.operation = op::kOption;
         // Sub-operation 5 writes F2's low byte instead of F1's.
         r.subOperation = 5;
       },
       reports({"06 00 01 8a 01 05 00 00 01 00"}),
       {"3c"},
       [](const CommandRecord& r) { EXPECT_EQ(r.triple.f2, 0x3C); },
       1},
      {"raw block 1",
       2,
       [](CommandRecord& r) {
         r.operation = op::kRaw;
         r.subOperation = 1;
       },
       reports({"06 00 01 f0 01 01 00 00 08 00 00 00 00 00 00 00 00"}),
       {"01 02 03 04 05 06 07 08"},
       [](const CommandRecord& r) {
         EXPECT_EQ(r.raw.block1, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
       },
       1},
      {"raw block 2 takes as many bytes as the answer holds",
       2,
       [](CommandRecord& r) {
         r.operation = op::kRaw;
         r.subOperation = 2;
         // Pre-filled with ee so the untouched tail shows: sixteen bytes are asked for, three come
         // back, and the other thirteen keep ee.
         r.raw.block2.fill(0xEE);
       },
       reports({"06 00 01 f0 01 02 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}),
       {"01 02 03"},
       [](const CommandRecord& r) {
         EXPECT_EQ(toHex(r.raw.block2), "01 02 03 ee ee ee ee ee ee ee ee ee ee ee ee ee");
       },
       1},
      {"raw single block",
       1,
       [](CommandRecord& r) { r.operation = op::kRawSingle; },
       reports({"06 00 01 f1 01 01 00 00 08 00 00 00 00 00 00 00 00"}),
       {"08 07 06 05 04 03 02 01"},
       [](const CommandRecord& r) {
         // The single raw read fills block1 in answer order, as raw block 1 does.
         EXPECT_EQ(r.raw.block1, (std::array<std::uint8_t, 8>{8, 7, 6, 5, 4, 3, 2, 1}));
       },
       1},
      {"open has no read", 1, [](CommandRecord& r) { r.operation = op::kOpen; }, {}, {}, nullptr, 0},
      {"close has no read", 1, [](CommandRecord& r) { r.operation = op::kClose; }, {}, {}, nullptr, 0},
  };
  // Each case gets a fresh rig, so requests and answers from one case cannot leak into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // Shared so that the responder stored in the fake and the check after DeviceRead see the same
    // queue. Each request takes the front answer; a request with no answer left fails the test.
    auto answers = std::make_shared<std::vector<const char*>>(c.answers);
    rig.fake->setResponder(rig.commandPath(kindOf(c.kind)), [answers](const Bytes& request) -> std::optional<Bytes> {
      if (answers->empty()) {
        ADD_FAILURE() << "no answer left for " << toHex(request);
        return std::nullopt;
      }
      const Bytes data = hexBytes(answers->front(), 0);
      answers->erase(answers->begin());
      return test::replyTo(request, data);
    });
    CommandRecord& record = rig.link->commandRecord(kindOf(c.kind));
    c.fill(record);
    EXPECT_EQ(rig.link->DeviceRead(kindOf(c.kind)), c.result);
    // The reports sent must equal the expected requests exactly, so an extra or a missing request
    // fails the case.
    EXPECT_EQ(rig.fake->sentHex(rig.commandPath(kindOf(c.kind))), c.requests);
    EXPECT_TRUE(answers->empty()) << "every answer taken";
    if (c.check) c.check(record);
  }
}

// A macro in device memory: the image, answered chunk by chunk at address / 32.
std::optional<Bytes> macroMemory(const Bytes& request, const Bytes& image) {
  // The address is the little-endian 16-bit value in request bytes 6 and 7. The reply is the 32
  // bytes from that address, zero-padded past the end of the image.
  const std::size_t address = request[6] | request[7] << 8;
  Bytes chunk(32, 0);
  for (std::size_t i = 0; i < 32 && address + i < image.size(); ++i) chunk[i] = image[address + i];
  return test::replyTo(request, chunk);
}

TEST(CommandTableTest, MacroReadAsksForEveryChunkOfTheStoredLength) {
  struct Case {
    const char* name;
    std::size_t stored;  // the image's length field
    std::size_t chunks;  // requests sent
    int result;
  };
  // The chunk counts fit ceil((stored + 4) / 32). A stored length of 0 gives 1 chunk, 60 gives 64
  // bytes or 2 chunks, and 508 gives 512 bytes or 16 chunks. A length of 509 would need 17 chunks,
  // so the read stops after the first chunk and returns 0.
  const Case cases[] = {
      {"no events: one chunk", 0, 1, 1},
      {"60 bytes of events: two chunks", 60, 2, 1},
      {"508 bytes of events: sixteen chunks", 508, 16, 1},
      {"509 bytes would need seventeen chunks", 509, 1, 0},
      {"garbage length", 0xFFFF, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Bytes image = counting(512);
    // The length field sits in image bytes 2 and 3, low byte first; the other bytes come from
    // counting(512).
    image[2] = static_cast<std::uint8_t>(c.stored & 0xFF);
    image[3] = static_cast<std::uint8_t>(c.stored >> 8);
    rig.fake->setResponder(rig.mouseCommand, [&](const Bytes& request) { return macroMemory(request, image); });
    CommandRecord& record = rig.link->commandRecord(DeviceKind::Mouse);
    record.operation = op::kMacro;
    record.subOperation = 5;
    // Filled with ee so bytes the read did not copy can be told apart.
    record.macro.macroData.fill(0xEE);
    EXPECT_EQ(rig.link->DeviceRead(DeviceKind::Mouse), c.result);
    const auto sent = rig.fake->sent();
    ASSERT_EQ(sent.size(), c.chunks);
    for (std::size_t i = 0; i < sent.size(); ++i) {
      // Chunk i is asked for with counter i + 1, then 05, then address i * 32 low byte first, then
      // length 0x20. For example, the second chunk carries 02, 05, 20 00 and 20.
      EXPECT_EQ(toHex(std::span(sent[i]).first(9)),
                toHex(hexBytes("06 00 01 88 " + toHex(std::array{static_cast<std::uint8_t>(i + 1)}) + " 05 " +
                                   toHex(std::array{static_cast<std::uint8_t>((i * 32) & 0xFF),
                                                    static_cast<std::uint8_t>((i * 32) >> 8)}) +
                                   " 20",
                               9)));
    }
    // A successful read copies chunks * 32 bytes into macroData; a refused read leaves every byte
    // ee.
    const std::size_t taken = c.result ? c.chunks * 32 : 0;
    for (std::size_t i = 0; i < kMacroDataSize; ++i) {
      const std::uint8_t expected = i < taken ? image[i] : 0xEE;
      // Stops at the first wrong byte, so a bad case gives one failure rather than one per byte.
      if (record.macro.macroData[i] != expected) {
        ADD_FAILURE() << "macro data byte " << i;
        break;
      }
    }
  }
}

TEST(CommandTableTest, MacroReadOnlyForMacroNumbersTheDeviceHas) {
  struct Case {
    std::uint8_t number;
    int alternate;
    bool asked;
  };
  // The same limits as key reads apply: macro 15 is read and 16 is not, and with alternate set
  // only macro 1 is read.
  for (const Case c : {Case{15, 0, true}, Case{16, 0, false}, Case{1, 1, true}, Case{2, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "macro " << int{c.number} << " alternate " << c.alternate);
    Rig rig;
    // Thirty-two zero bytes give a stored length of 0, so an accepted read takes one chunk.
    Bytes image(32, 0);
    rig.fake->setResponder(rig.keyboardCommand, [&](const Bytes& request) { return macroMemory(request, image); });
    CommandRecord& record = rig.link->commandRecord(DeviceKind::Keyboard);
    record.operation = op::kMacro;
    record.subOperation = c.number;
    record.macro.alternate = c.alternate;
    // A read that is not asked returns 0 and sends nothing.
    EXPECT_EQ(rig.link->DeviceRead(DeviceKind::Keyboard), c.asked ? 1 : 0);
    EXPECT_EQ(rig.fake->sent().size(), c.asked ? 1u : 0u);
  }
}

}  // namespace
}  // namespace qel::device
