// Faults of the virtual device on the bus. Slow replies, as a device busy with
// something else or a failing radio link gives them: short delays are waited for; a
// reply later than the program's bus deadline fails the call and closes that
// connection only. An unplug in the middle of a write, and the replug after it.

#include <gtest/gtest.h>

#include <array>

#include "device/hid_bus.h"
#include "platform/debug_log.h"
#include "sim/device_memory.h"
#include "sim/virtual_device.h"
#include "support/temp_dir.h"

namespace qel::sim {
namespace {

using std::chrono::milliseconds;

TEST(SlowDevice, TheMemoryCountsOffItsSlowReplies) {
  DeviceMemory memory(DeviceKind::Keyboard);
  EXPECT_EQ(memory.takeReplyDelay(), milliseconds(0));
  memory.setFaults({.slowReplies = 2, .replyDelayMs = 30});
  EXPECT_EQ(memory.takeReplyDelay(), milliseconds(30));
  EXPECT_EQ(memory.takeReplyDelay(), milliseconds(30));
  EXPECT_EQ(memory.takeReplyDelay(), milliseconds(0));

  memory.setFaults({.slowReplies = -1, .replyDelayMs = 5});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(memory.takeReplyDelay(), milliseconds(5));
  memory.setFaults({});
  EXPECT_EQ(memory.takeReplyDelay(), milliseconds(0));
}

TEST(SlowDevice, ControlCommand) {
  test::TempDir bus;
  VirtualDevice device({.busFolder = bus.path(), .kind = DeviceKind::Mouse, .instance = "slow"});
  EXPECT_EQ(device.command("slow 40 3"), "ok");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(device.memory().takeReplyDelay(), milliseconds(40));
  EXPECT_EQ(device.memory().takeReplyDelay(), milliseconds(0));
  EXPECT_EQ(device.command("slow 10"), "ok");  // without a count: every reply
  for (int i = 0; i < 4; ++i) EXPECT_EQ(device.memory().takeReplyDelay(), milliseconds(10));
  EXPECT_EQ(device.command("slow 0"), "ok");
  EXPECT_EQ(device.memory().takeReplyDelay(), milliseconds(0));
  EXPECT_EQ(device.command("slow -5"), "error: slow MS [COUNT]");
}

class FaultyBusDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.plug());
    for (const auto& info : backend_.enumerate()) {
      if (info.usagePage == 0xFF01) path_ = info.path;
    }
    ASSERT_FALSE(path_.empty());
  }

  // A status read through the program's bus backend: a request, then its reply.
  static bool readStatus(hid::Handle& handle) {
    std::array<std::uint8_t, 41> request{6, 0x00, 0x01, 0x81, 1, 0, 0, 0, 3};
    if (!handle.setFeature(request)) return false;
    std::array<std::uint8_t, 41> reply{6};
    return handle.getFeature(reply) == 41 && reply[8] == 3;
  }

  DebugCapture log_;
  test::TempDir bus_;
  VirtualDevice device_{{.busFolder = bus_.path(), .kind = DeviceKind::Keyboard, .instance = "slowkb"}};
  hid::BusBackend backend_{bus_.path()};
  std::string path_;
};

TEST_F(FaultyBusDevice, RepliesWithinTheDeadlineArriveLate) {
  auto handle = backend_.open(path_, hid::Access::Write);
  ASSERT_TRUE(handle);
  ASSERT_EQ(device_.command("slow 150 2"), "ok");
  EXPECT_TRUE(readStatus(*handle));
  EXPECT_TRUE(handle->isOpen());
  EXPECT_TRUE(readStatus(*handle));
}

TEST_F(FaultyBusDevice, AReplyPastTheDeadlineFailsAndClosesThatConnectionOnly) {
  auto handle = backend_.open(path_, hid::Access::Write);
  ASSERT_TRUE(handle);
  ASSERT_EQ(device_.command("slow 1500 1"), "ok");
  EXPECT_FALSE(readStatus(*handle));
  EXPECT_FALSE(handle->isOpen());
  EXPECT_TRUE(log_.contains("no reply")) << log_.text();

  // The device itself is still there: a new connection is answered at once, and the
  // handle that missed the reply connects again on its next call.
  auto again = backend_.open(path_, hid::Access::Write);
  ASSERT_TRUE(again);
  EXPECT_TRUE(readStatus(*again)) << log_.text();
  EXPECT_TRUE(readStatus(*handle)) << log_.text();
  EXPECT_TRUE(handle->isOpen());
  EXPECT_TRUE(log_.contains("connected again after a missed reply"));
}

TEST_F(FaultyBusDevice, AHandleTheOwnerClosedOrTheDeviceLeftStaysClosed) {
  auto closed = backend_.open(path_, hid::Access::Write);
  ASSERT_TRUE(closed);
  closed->close();
  EXPECT_FALSE(readStatus(*closed));

  auto unplugged = backend_.open(path_, hid::Access::Write);
  ASSERT_TRUE(unplugged);
  device_.unplug();
  EXPECT_FALSE(readStatus(*unplugged));
  ASSERT_TRUE(device_.plug());
  EXPECT_FALSE(readStatus(*unplugged));  // the program opens the device anew when it returns
  EXPECT_FALSE(unplugged->isOpen());
}

TEST_F(FaultyBusDevice, AnUnplugMidWayKeepsTheMemoryAndTheReplugTakesPacketsAgain) {
  auto handle = backend_.open(path_, hid::Access::Write);
  ASSERT_TRUE(handle);
  ASSERT_EQ(device_.command("unplug-after 2"), "ok");
  const std::array<std::uint8_t, 41> key{6, 0x00, 0x01, 0x04, 1, 0, 4, 0, 4, 0x02, 0x29};
  EXPECT_TRUE(handle->setFeature(key));
  EXPECT_FALSE(readStatus(*handle));  // the request is the second packet; then the device is gone
  EXPECT_FALSE(handle->setFeature(key));

  ASSERT_EQ(device_.command("plug"), "ok");
  EXPECT_TRUE(device_.plugged());
  auto again = backend_.open(path_, hid::Access::Write);
  ASSERT_TRUE(again);
  EXPECT_TRUE(readStatus(*again));
  EXPECT_EQ(device_.memory().read(0x04, 0, 0, 4, 2), (std::vector<std::uint8_t>{0x02, 0x29}));

  // The fault is spent, and a new one works the same way.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(again->setFeature(key));
  ASSERT_EQ(device_.command("unplug-after 1"), "ok");
  EXPECT_TRUE(again->setFeature(key));
  EXPECT_FALSE(again->setFeature(key));
  ASSERT_EQ(device_.command("plug"), "ok");
  EXPECT_TRUE(device_.plugged());
}

}  // namespace
}  // namespace qel::sim
