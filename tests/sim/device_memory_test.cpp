/*
 * Tests the simulated device memory through its feature report interface: writes go in with
 * onSetFeature, and reads are a set with the command's high bit set, answered by the next
 * onGetFeature. They cover profiles, stamps, status, refused packets and the injected faults.
 */
#include "sim/device_memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace qel::sim {
namespace {

// Builds a 41-byte report with id 6, the command, the bank, the address split little-endian into
// bytes 6 and 7, the length in byte 8 and the data from byte 9. A length of 0xFF means the data's
// own size; address 8 gives bytes 8 and 0.
std::vector<std::uint8_t> report(std::uint8_t command, std::uint8_t bank, std::uint16_t address,
                                 std::vector<std::uint8_t> data, std::uint8_t length = 0xFF) {
  std::vector<std::uint8_t> r(41, 0);
  r[0] = 6;
  r[1] = 0x00;
  r[2] = 0x01;
  r[3] = command;
  r[4] = 1;  // sequence
  r[5] = bank;
  r[6] = static_cast<std::uint8_t>(address);
  r[7] = static_cast<std::uint8_t>(address >> 8);
  r[8] = length == 0xFF ? static_cast<std::uint8_t>(data.size()) : length;
  std::copy(data.begin(), data.end(), r.begin() + 9);
  return r;
}

std::vector<std::uint8_t> ask(DeviceMemory& device, std::uint8_t command, std::uint8_t bank, std::uint16_t address,
                              std::uint8_t length) {
  EXPECT_TRUE(device.onSetFeature(report(command | 0x80, bank, address, {}, length)));
  const auto reply = device.onGetFeature(6, 41);
  EXPECT_EQ(reply.size(), 41u);
  // Byte 8 of the reply holds the count of data bytes, so a zero there yields an empty vector.
  if (reply[8] == 0) return {};
  return {reply.begin() + 9, reply.begin() + 9 + reply[8]};
}

TEST(DeviceMemory, ReadsAnswerWhatWasWritten) {
  DeviceMemory device(DeviceKind::Keyboard);
  ASSERT_TRUE(device.onSetFeature(report(0x04, 1, 8, {0x02, 0x04, 0, 0})));  // key 162
  EXPECT_EQ(ask(device, 0x04, 1, 8, 4), (std::vector<std::uint8_t>{0x02, 0x04, 0, 0}));
  // Bank 0 at the same address stays zero: the write reached bank 1 alone.
  EXPECT_EQ(ask(device, 0x04, 0, 8, 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(DeviceMemory, KeysArePerProfileStampsAreNot) {
  DeviceMemory device(DeviceKind::Keyboard);
  device.onSetFeature(report(0x02, 2, 0, {1}));  // select profile 1
  device.onSetFeature(report(0x04, 0, 0, {0x02, 0x05, 0, 0}));
  // Address 2 is the stamp of profile 1, two bytes to a profile, so 0x12 followed by 0x34 reads
  // back as 0x1234.
  device.onSetFeature(report(0x02, 1, 2, {0x12, 0x34}));  // stamp of profile 1, high byte first
  EXPECT_EQ(device.currentProfile(), 1);
  EXPECT_EQ(device.stamp(1), 0x1234);
  EXPECT_EQ(device.read(0x04, 1, 0, 0, 2), (std::vector<std::uint8_t>{0x02, 0x05}));
  EXPECT_EQ(device.read(0x04, 0, 0, 0, 2), (std::vector<std::uint8_t>{0, 0}));
  // The eight bytes from address 0 show profile 0's stamp still zero, then profile 1's stamp at
  // offsets 2 and 3.
  EXPECT_EQ(ask(device, 0x02, 1, 0, 8), (std::vector<std::uint8_t>{0, 0, 0x12, 0x34, 0, 0, 0, 0}));
  const auto dump = device.dump();
  EXPECT_EQ(dump["currentProfile"], 1);
  EXPECT_EQ(dump["stamps"][1], 0x1234);
}

TEST(DeviceMemory, StatusAnswersCommand81) {
  DeviceMemory device(DeviceKind::Mouse);
  device.setStatus(1, 0xE4, 7);
  // The read goes out as command 0x81 (0x01 with the high bit) and returns the three values given
  // to setStatus, in order.
  EXPECT_EQ(ask(device, 0x01, 0, 0, 3), (std::vector<std::uint8_t>{1, 0xE4, 7}));
}

TEST(DeviceMemory, RefusesMalformedPackets) {
  DeviceMemory device(DeviceKind::Keyboard);
  EXPECT_FALSE(device.onSetFeature(report(0x04, 0, 0, {}, 33)));  // length over 32
  auto wrongId = report(0x04, 0, 0, {1});
  wrongId[0] = 5;
  EXPECT_FALSE(device.onSetFeature(wrongId));
  EXPECT_FALSE(device.onSetFeature(std::vector<std::uint8_t>{6, 0, 1}));
  EXPECT_TRUE(device.onGetFeature(5, 41).empty());
}

TEST(DeviceMemory, Faults) {
  DeviceMemory device(DeviceKind::Keyboard);
  device.setFaults({.dropReplies = 2});
  // With two replies to drop, the first two reads come back empty and the third has its three
  // bytes.
  EXPECT_TRUE(ask(device, 0x01, 0, 0, 3).empty());
  EXPECT_TRUE(ask(device, 0x01, 0, 0, 3).empty());
  EXPECT_EQ(ask(device, 0x01, 0, 0, 3).size(), 3u);

  device.setFaults({.zeroLengthForever = true});
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(ask(device, 0x01, 0, 0, 3).empty());

  device.setFaults({.unplugAfterPackets = 2});
  EXPECT_TRUE(device.onSetFeature(report(0x03, 0, 0, {1})));
  // The second packet is still taken, and it is the one that raises the unplug request.
  EXPECT_TRUE(device.onSetFeature(report(0x03, 0, 0, {2})));
  EXPECT_TRUE(device.unplugRequested());
  EXPECT_FALSE(device.onSetFeature(report(0x03, 0, 0, {3})));
  EXPECT_TRUE(device.onGetFeature(6, 41).empty());
}

}  // namespace
}  // namespace qel::sim
