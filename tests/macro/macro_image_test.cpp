// The device image of a macro: code conversion, every record form byte for byte,
// the 512-byte limit, and the byte block the command record carries.

#include "macro/macro_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro/macro_image_block.h"

namespace qel::macro {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds stored macro data with the given repeat count and num set to the event count.
MacroData macroOf(const std::vector<MacroEvent>& events, std::uint16_t repeat = 1) {
  MacroData data;
  data.macRpt = repeat;
  data.num = static_cast<std::uint16_t>(events.size());
  for (std::size_t i = 0; i < events.size(); ++i) data.setEvent(i, events[i]);
  return data;
}

// Events are {status, code, {extra a, extra b}, delay}. A key event leaves both extra values zero.
MacroEvent key(std::uint8_t usage, std::uint8_t state, std::uint32_t delay) { return {state, usage, {}, delay}; }
MacroEvent withExtra(std::uint8_t value, std::uint8_t state, std::uint16_t a, std::uint16_t b, std::uint32_t delay) {
  return {state, value, {a, b}, delay};
}

// The records after the four header bytes.
Bytes records(const MacroImage& image) {
  // An image shorter than the header gives no records. This keeps the TooLong cases, whose bytes
  // are empty, from reading past the end.
  if (image.bytes.size() < kImageHeaderSize) return {};
  return Bytes(image.bytes.begin() + kImageHeaderSize, image.bytes.end());
}

struct EncodingCase {
  std::string name;
  std::vector<MacroEvent> events;  // as stored
  Bytes expected;                  // the records
};

// Each row converts one stored macro and compares only the records, so the header is checked apart
// from the bytes the row lists.
class Encoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(Encoding, RecordsAreByteExact) {
  const auto& c = GetParam();
  const MacroImage image = BuildDeviceImage(macroOf(c.events));
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(records(image), c.expected);
  EXPECT_EQ(image.size, kImageHeaderSize + c.expected.size());
  // Bytes 2 and 3 hold the record length, low byte first. For KeyPress128 the six record bytes
  // give 0x06, 0x00.
  EXPECT_EQ(image.bytes[2] | image.bytes[3] << 8, static_cast<int>(c.expected.size()));
}

// Short names keep the table rows narrow.
constexpr std::uint8_t P = status::kPress;
constexpr std::uint8_t R = status::kRelease;

INSTANTIATE_TEST_SUITE_P(
    MacroImage, Encoding,
    testing::Values(
        // Keys and buttons: two bytes up to 127 ms, six above.
        EncodingCase{"KeyPress20", {key(0x04, P, 20)}, {0x04, 0x14}},
        EncodingCase{"KeyRelease20", {key(0x04, R, 20)}, {0x04, 0x94}},
        EncodingCase{"AnyOtherStatusIsARelease", {key(0x04, 7, 0)}, {0x04, 0x80}},
        EncodingCase{"KeyPress127", {key(0x04, P, 127)}, {0x04, 0x7F}},
        EncodingCase{"KeyPress128", {key(0x04, P, 128)}, {0x04, 0x7F, 0xFF, 0x01, 0x00, 0x00}},
        EncodingCase{"KeyRelease128", {key(0x04, R, 128)}, {0x04, 0xFF, 0xFF, 0x01, 0x00, 0x00}},
        EncodingCase{"LastKeyUsage", {key(0xE7, P, 1)}, {0xE7, 0x01}},
        EncodingCase{"DelayRestStopsAt24Bits", {key(0x04, P, 0x20000000)}, {0x04, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}},
        EncodingCase{"MouseButtons",
                     {key(code::kMouseLeft, P, 0), key(code::kMouseMiddle, P, 0), key(code::kMouseRight, P, 0),
                      key(code::kMouseButton4, P, 0), key(code::kMouseButton5, R, 0)},
                     {0xE8, 0x00, 0xEA, 0x00, 0xE9, 0x00, 0xEB, 0x00, 0xEC, 0x80}},
        // Scroll: direction in bit 7, steps below it.
        EncodingCase{"ScrollUp", {withExtra(code::kScroll, 0, 3, 0, 20)}, {0xFB, 0x03, 0x14, 0x00}},
        EncodingCase{"ScrollDown", {withExtra(code::kScroll, 1, 3, 0, 20)}, {0xFB, 0x83, 0x14, 0x00}},
        EncodingCase{"ScrollLeft", {withExtra(code::kScroll, 2, 3, 0, 20)}, {0xFC, 0x03, 0x14, 0x00}},
        EncodingCase{"ScrollRight", {withExtra(code::kScroll, 3, 3, 0, 20)}, {0xFC, 0x83, 0x14, 0x00}},
        EncodingCase{"ScrollDelay65535", {withExtra(code::kScroll, 0, 3, 0, 65535)}, {0xFB, 0x03, 0xFF, 0xFF}},
        EncodingCase{"ScrollUpLong",
                     {withExtra(code::kScroll, 0, 3, 0, 65536)},
                     {0xFB, 0x03, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00}},
        EncodingCase{"ScrollDownLongKeepsItsDirection",
                     {withExtra(code::kScroll, 1, 3, 0, 65536 + 0x010203)},
                     {0xFB, 0x83, 0xFF, 0xFF, 0xFF, 0x04, 0x02, 0x01}},
        EncodingCase{"ScrollStepsStopAt127", {withExtra(code::kScroll, 1, 300, 0, 0)}, {0xFB, 0xFF, 0x00, 0x00}},
        // DPI step: the low byte of the first extra value.
        EncodingCase{"Dpi", {withExtra(code::kDpi, 0, 0x0102, 9, 10)}, {0xFD, 0x02, 0x00, 0x0A}},
        EncodingCase{"Dpi255", {withExtra(code::kDpi, 0, 2, 0, 255)}, {0xFD, 0x02, 0x00, 0xFF}},
        EncodingCase{
            "DpiLong", {withExtra(code::kDpi, 0, 2, 0, 256)}, {0xFD, 0x02, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00}},
        // Moves: signed X and Y, positive to the right and downwards.
        EncodingCase{"MoveLeftUp",
                     {withExtra(code::kMove, status::kMoveLeftUp, 10, 5, 0)},
                     {0xFE, 0x00, 0xF6, 0xFF, 0xFB, 0xFF}},
        EncodingCase{"MoveLeftDown",
                     {withExtra(code::kMove, status::kMoveLeftDown, 10, 5, 7)},
                     {0xFE, 0x07, 0xF6, 0xFF, 0x05, 0x00}},
        EncodingCase{"MoveRightUp",
                     {withExtra(code::kMove, status::kMoveRightUp, 10, 5, 255)},
                     {0xFE, 0xFF, 0x0A, 0x00, 0xFB, 0xFF}},
        EncodingCase{"MoveRightDownLong",
                     {withExtra(code::kMove, status::kMoveRightDown, 10, 5, 300)},
                     {0xFE, 0xFF, 0x0A, 0x00, 0x05, 0x00, 0xFF, 0x2D, 0x00, 0x00}},
        EncodingCase{"MoveDistancesStopAt32767",
                     {withExtra(code::kMove, status::kMoveLeftDown, 40000, 65535, 0)},
                     {0xFE, 0x00, 0x01, 0x80, 0xFF, 0x7F}},
        // Events without a record: a pure delay joins the event before it, the
        // others are left out with their delay.
        EncodingCase{"DelayJoinsThePreviousEvent",
                     {key(0x04, P, 20), key(code::kDelay, 0, 100), key(0x04, R, 20)},
                     {0x04, 0x78, 0x04, 0x94}},
        EncodingCase{"JoinedDelayMayNeedTheLongForm",
                     {key(0x04, P, 100), key(code::kDelay, 0, 50), key(code::kDelay, 0, 50)},
                     {0x04, 0x7F, 0xFF, 0x49, 0x00, 0x00}},
        EncodingCase{"LeadingDelayIsDropped", {key(code::kDelay, 0, 50), key(0x04, P, 20)}, {0x04, 0x14}},
        EncodingCase{"DelayAfterADroppedEventJoinsTheLastKeptOne",
                     {key(0x04, P, 20), withExtra(code::kWheel, 0, 1, 0, 300), key(code::kDelay, 0, 10)},
                     {0x04, 0x1E}},
        EncodingCase{
            "WheelLightingMediaAreLeftOut",
            {key(0x04, P, 20), withExtra(code::kWheel, 0, 1, 0, 500),
             withExtra(code::kLighting, status::kLighting0, 0, 0, 500), key(code::kMedia, 0, 500), key(0x04, R, 20)},
            {0x04, 0x14, 0x04, 0x94}},
        EncodingCase{"UnknownCodesAreLeftOut",
                     {key(1, P, 0), key(232, P, 0), key(236, P, 0), key(240, P, 0), key(252, P, 0), key(255, P, 0),
                      key(0x05, P, 0)},
                     {0x05, 0x00}},
        EncodingCase{"MovesAndScrollsWithoutADirectionAreLeftOut",
                     {withExtra(code::kMove, 2, 1, 1, 0), withExtra(code::kMove, 7, 1, 1, 0),
                      withExtra(code::kScroll, 4, 1, 0, 0), key(0x05, P, 0)},
                     {0x05, 0x00}}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.name; });

// Repeat 0x0102 is written low byte first as 0x02, 0x01, and the records are 8 bytes long. The 300
// ms release takes the long form: 127 is kept in the short delay, then 0xFF marks the rest, 300 -
// 127 = 173 = 0xAD, in three bytes, low byte first.
TEST(MacroImage, HeaderCarriesRepeatCountAndRecordLength) {
  const MacroImage image = BuildDeviceImage(macroOf({key(0x04, P, 20), key(0x04, R, 300)}, 0x0102));
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image.bytes, (Bytes{0x02, 0x01, 0x08, 0x00, 0x04, 0x14, 0x04, 0xFF, 0xFF, 0xAD, 0x00, 0x00}));
}

TEST(MacroImage, MacroWithoutEventsIsTheHeaderAlone) {
  // An empty macro still gets a header with the repeat count and a zero length.
  EXPECT_EQ(BuildDeviceImage(macroOf({}, 1)).bytes, (Bytes{0x01, 0x00, 0x00, 0x00}));
  // Only events the device cannot play: the same.
  EXPECT_EQ(BuildDeviceImage(macroOf({key(code::kDelay, 0, 50)}, 1)).bytes, (Bytes{0x01, 0x00, 0x00, 0x00}));
}

// Alternates press and release of usage 4. With a delay of 20 ms each event becomes a two-byte
// record.
MacroData keyEvents(std::size_t count, std::uint32_t delay = 20) {
  std::vector<MacroEvent> events;
  for (std::size_t i = 0; i < count; ++i) events.push_back(key(0x04, i % 2 ? R : P, delay));
  return macroOf(events);
}

// 254 two-byte records give 508 bytes, which with the 4-byte header make exactly 512.
TEST(MacroImage, FiveHundredTwelveBytesIsTheLimit) {
  const MacroImage fits = BuildDeviceImage(keyEvents(254));
  ASSERT_TRUE(fits.ok());
  EXPECT_EQ(fits.bytes.size(), kMaxImageSize);
  EXPECT_EQ(fits.bytes[2] | fits.bytes[3] << 8, 508);

  // One event more gives 514 bytes. The status is TooLong and the bytes are empty, but size still
  // reports the length the image would have.
  const MacroImage over = BuildDeviceImage(keyEvents(255));
  EXPECT_EQ(over.status, ImageStatus::TooLong);
  EXPECT_TRUE(over.bytes.empty());
  EXPECT_EQ(over.size, 514u);

  // The full 500 events give 4 + 500 * 2 = 1004. deviceImageBytes gives no value for an image that
  // does not fit.
  const MacroImage full = BuildDeviceImage(keyEvents(kMaxEvents));
  EXPECT_EQ(full.status, ImageStatus::TooLong);
  EXPECT_EQ(full.size, 1004u);
  EXPECT_FALSE(deviceImageBytes(keyEvents(kMaxEvents)));

  // A long record that ends exactly at 512 still fits; one byte more does not.
  MacroData exact = keyEvents(251);  // 506 bytes
  // 506 bytes plus a 200 ms press in the six-byte long form reaches exactly 512. Another two-byte
  // key then makes 514.
  exact.setEvent(251, key(0x04, P, 200));
  exact.num = 252;
  EXPECT_EQ(BuildDeviceImage(exact).size, 512u);
  EXPECT_TRUE(BuildDeviceImage(exact).ok());
  exact.setEvent(252, key(0x04, P, 0));
  exact.num = 253;
  EXPECT_FALSE(BuildDeviceImage(exact).ok());
}

// Events without a record add no bytes, so all 500 slots can be used while the image stays at 512.
TEST(MacroImage, DroppedEventsDoNotCountTowardsTheLimit) {
  MacroData data = keyEvents(254);
  // 254 keys plus 246 pure delays and wheel steps still fit.
  for (std::size_t i = 254; i < kMaxEvents; ++i) data.setEvent(i, key(i % 2 ? code::kDelay : code::kWheel, 0, 0));
  data.num = kMaxEvents;
  EXPECT_TRUE(BuildDeviceImage(data).ok());
}

// The 7 ms delay joins the right click, giving 5 + 7 = 12, and the event count drops from 4 to 3.
// The vertical/horizontal split moves the right scroll to the horizontal code with status 1.
TEST(MacroImage, ConversionWorksOnACopy) {
  const MacroData stored =
      macroOf({withExtra(code::kScroll, status::kScrollRight, 3, 0, 20), key(code::kMouseRight, P, 5),
               key(code::kDelay, 0, 7), withExtra(code::kMove, status::kMoveRightDown, 1, 2, 0)});
  const MacroData before = stored;
  // The input is taken by const reference, and the comparison with the saved copy shows that it is
  // left unchanged.
  const MacroData converted = ConvertForDevice(stored);
  EXPECT_EQ(stored, before);
  ASSERT_EQ(converted.num, 3);
  EXPECT_EQ(converted.event(0), withExtra(device_code::kScrollHorizontal, 1, 3, 0, 20));
  EXPECT_EQ(converted.event(1), key(device_code::kRightButton, P, 12));
  EXPECT_EQ(converted.event(2), withExtra(device_code::kMove, status::kMoveRightDown, 1, 2, 0));
  // The slot freed by removing the delay is reset to a default event and not left holding its old
  // contents.
  EXPECT_EQ(converted.event(3), MacroEvent{});  // the freed slot is empty
  // numXY is recounted on the converted data and matches its single move event.
  EXPECT_EQ(converted.numXY, 1);
}

// num 9999 is read as 500. The 490 empty slots carry zero delay, so the 10 keys keep their
// two-byte records and the image holds 20 record bytes.
TEST(MacroImage, AnEventCountAbove500ReadsAs500) {
  MacroData data = keyEvents(10);
  data.num = 9999;
  // The slots beyond 10 are empty (code 0, pure delays): they join event 9.
  const MacroImage image = BuildDeviceImage(data);
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image.size, kImageHeaderSize + 20);
}

// The block keeps the stored layout. The header fields sit at fixed offsets, and the statuses,
// codes, extra values, delays and lighting steps follow as per-slot arrays, with delays 4 bytes
// each from 3020 and lighting steps 16 bytes each from 5020.
TEST(MacroImageBlock, PacksAtTheRecordPositionsAndRoundTrips) {
  MacroData data = macroOf({withExtra(code::kMove, status::kMoveLeftUp, 0x1234, 0x5678, 0x01020304)}, 0x0A0B);
  data.rptType = 0x09;
  data.numXY = 1;
  data.numLed = 2;
  data.YStepEn = 1;
  data.YStep = 7;
  data.setEvent(499, key(0xE7, R, 0xAABBCCDD));
  data.lightingSteps[10].bytes[15] = 0x5A;
  const MacroBlockBytes block = packMacroBlock(data);
  // Multi-byte fields are stored low byte first, for example repeat 0x0A0B as 0x0B, 0x0A and delay
  // 0x01020304 starting with 0x04.
  EXPECT_EQ(block[0], 0x09);
  EXPECT_EQ(block[2], 0x0B);
  EXPECT_EQ(block[3], 0x0A);
  EXPECT_EQ(block[4], 1);
  EXPECT_EQ(block[6], 1);
  EXPECT_EQ(block[14], 2);
  EXPECT_EQ(block[16], 7);
  EXPECT_EQ(block[17], status::kMoveLeftUp);
  EXPECT_EQ(block[517], code::kMove);
  EXPECT_EQ(block[1018], 0x34);
  EXPECT_EQ(block[1021], 0x56);
  EXPECT_EQ(block[3020], 0x04);
  EXPECT_EQ(block[3023], 0x01);
  EXPECT_EQ(block[3020 + 499 * 4 + 3], 0xAA);
  EXPECT_EQ(block[5020 + 10 * 16 + 15], 0x5A);
  // Packing and then unpacking gives back equal data, down to the last event slot and the lighting
  // bytes.
  EXPECT_EQ(unpackMacroBlock(block), data);

  MacroBlockBytes tooMany = block;
  // A count of 0xFFFF in the block is clamped to kMaxEvents when it is unpacked.
  tooMany[4] = 0xFF;
  tooMany[5] = 0xFF;
  EXPECT_EQ(unpackMacroBlock(tooMany).num, kMaxEvents);
}

}  // namespace
}  // namespace qel::macro
