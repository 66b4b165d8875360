/*
 * Tests the simulated bus device: a BusDevice serves a Unix socket in a temporary folder, and
 * RawClient connections send it typed frames ('I' for attributes, 'S' and 'G' for set and get
 * feature reports, 'L' to listen) and read its replies and pushed 'N' input reports. The fixture's
 * handlers share the stored_ buffer: a set stores the report and a get hands it back. The tests
 * cover naming, reply order, pushes that reach only listeners, malformed frames that close only
 * their own connection, and stop and start.
 */
#include "sim/bus_device.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "device/bus_test_peer.h"
#include "platform/debug_log.h"
#include "support/temp_dir.h"

namespace qel::sim {
namespace {

using test::RawClient;

// The vendor, product, interface, collection and instance fields make up the socket and interface
// names; the rest come back in the 'I' reply, the ids in decimal (0x3151 is 12625).
BusInterfaceAttributes commandInterface() {
  BusInterfaceAttributes a;
  a.vendorId = 0x3151;
  a.productId = 0x4002;
  a.interfaceNumber = 1;
  a.collection = 2;
  a.instance = "dev_7";
  a.product = "Sim Board";
  a.usagePage = 0xFF01;
  a.usage = 1;
  a.manufacturer = "Maker";
  a.serial = "S1";
  return a;
}

class BusDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(device_.start()); }
  // Each call opens a new connection, so a test can hold several clients at once.
  RawClient connect() { return RawClient(dir_.path() / device_.socketFileName(), bus::kHidTypesToProgram); }

  test::TempDir dir_;
  // The last report the set handler took, shared with the get handler; it is empty until the first
  // set.
  std::vector<std::uint8_t> stored_;
  BusDevice device_{dir_.path(), commandInterface(),
                    BusDeviceHandlers{[this](std::span<const std::uint8_t> report) {
                                        stored_.assign(report.begin(), report.end());
                                        // Every report is stored, but only one with id 6 counts as
                                        // accepted; the device turns that into a 'S' reply of {1},
                                        // and anything else into {0}.
                                        return report[0] == 6;
                                      },
                                      [this](std::uint8_t id, std::uint16_t) {
                                        auto report = stored_;
                                        // The get hands back the stored report under the id that
                                        // was asked for; with nothing stored it stays empty.
                                        if (!report.empty()) report[0] = id;
                                        return report;
                                      }}};
};

TEST_F(BusDeviceTest, ServesItsSocketUnderTheInterfaceName) {
  EXPECT_EQ(device_.socketFileName(), "HID#VID_3151&PID_4002&MI_01&COL_02#dev_7.sock");
  EXPECT_EQ(device_.interfacePath(), "\\\\?\\HID#VID_3151&PID_4002&MI_01&COL_02#dev_7");
  EXPECT_TRUE(std::filesystem::is_socket(dir_.path() / device_.socketFileName()));
  // Nothing else is left in the folder (the socket is bound under a hidden name first).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

TEST_F(BusDeviceTest, AnswersAttributes) {
  auto client = connect();
  const auto reply = client.request('I');
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->type, 'I');
  const auto json = nlohmann::json::parse(reply->payload);
  EXPECT_EQ(json, nlohmann::json::parse(R"({"vid": 12625, "pid": 16386, "product": "Sim Board", "usage_page": 65281,
      "usage": 1, "input_report_length": 64, "feature_report_length": 41, "manufacturer": "Maker", "serial": "S1"})"));
}

// All six frames are sent before any reply is read, so the replies have to come back in the order
// the requests went out.
TEST_F(BusDeviceTest, AnswersRequestsInOrder) {
  auto client = connect();
  std::vector<std::uint8_t> report(41, 0x11);
  report[0] = 6;
  ASSERT_TRUE(client.send('S', report));
  ASSERT_TRUE(client.send('G', std::vector<std::uint8_t>{6, 41, 0}));
  // The set handler stores {7, 1} and refuses it, so the following get sees a two-byte report
  // against the one byte it asks for.
  ASSERT_TRUE(client.send('S', std::vector<std::uint8_t>{7, 1}));
  ASSERT_TRUE(client.send('G', std::vector<std::uint8_t>{6, 1, 0}));  // too small for the report
  ASSERT_TRUE(client.send('G', std::vector<std::uint8_t>{6}));        // malformed request
  ASSERT_TRUE(client.send('I'));

  const std::pair<char, std::vector<std::uint8_t>> expected[] = {
      {'S', {1}}, {'G', report}, {'S', {0}}, {'G', {}}, {'G', {}},
  };
  // The 'I' reply is left out of the table and only its type is checked, because its payload is
  // the JSON from the attributes test.
  for (const auto& [type, payload] : expected) {
    const auto frame = client.receive();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->type, type);
    EXPECT_EQ(frame->payload, payload) << type;
  }
  const auto last = client.receive();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->type, 'I');
}

TEST_F(BusDeviceTest, PushesInputReportsOnlyToListeners) {
  auto listener = connect();
  auto other = connect();
  ASSERT_TRUE(other.request('I'));
  const auto ack = listener.request('L');
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->type, 'L');
  EXPECT_TRUE(ack->payload.empty());

  const std::vector<std::uint8_t> report{5, 0, 1};
  // pushInput returns how many connections the report reached: only the one that sent 'L', not the
  // one that sent only 'I'.
  EXPECT_EQ(device_.pushInput(report), 1u);
  const auto pushed = listener.receive();
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->type, 'N');
  EXPECT_EQ(pushed->payload, report);
  // The other connection got nothing unasked: its next frame is the reply to its request.
  const auto reply = other.request('I');
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->type, 'I');
}

TEST_F(BusDeviceTest, MalformedFramesCloseOnlyThatConnection) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> frame;
    const char* logged;
  };
  // A frame is a type byte followed by a two-byte little-endian length, so {'N', 1, 0, 5}
  // announces one payload byte, 5.
  const Case cases[] = {
      {"unknown type", {'Z', 0, 0}, "unknown frame type 0x5A"},
      {"input report from the program", {'N', 1, 0, 5}, "unknown frame type 0x4E"},
      {"length over 4096", {'S', 0xFF, 0xFF}, "announces 65535 bytes"},
  };
  auto bystander = connect();
  ASSERT_TRUE(bystander.request('L'));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DebugCapture log;
    auto rogue = connect();
    ASSERT_TRUE(test::sendRaw(rogue.fd(), c.frame));
    EXPECT_TRUE(test::waitEndOfStream(rogue.fd()));
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
    EXPECT_TRUE(bystander.request('I'));
  }
  // A count of 1 shows that the listening bystander survived every case and that none of the
  // closed connections is counted.
  EXPECT_EQ(device_.pushInput(std::vector<std::uint8_t>{5}), 1u);
}

TEST_F(BusDeviceTest, StopUnplugsAndStartPlugsInAgain) {
  auto client = connect();
  ASSERT_TRUE(client.request('L'));
  device_.stop();
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / device_.socketFileName()));
  EXPECT_TRUE(test::waitEndOfStream(client.fd()));
  // Once the socket file is removed, a new connection has nothing to reach.
  EXPECT_FALSE(connect().connected());

  ASSERT_TRUE(device_.start());
  auto again = connect();
  ASSERT_TRUE(again.connected());
  EXPECT_TRUE(again.request('I'));
}

TEST_F(BusDeviceTest, StopLeavesAnotherDevicesSocketAlone) {
  // A second device took over the name; unplugging the first must not remove it.
  BusDevice successor(dir_.path(), commandInterface(), {});
  ASSERT_TRUE(successor.start());
  device_.stop();
  auto client = connect();
  ASSERT_TRUE(client.connected());
  EXPECT_TRUE(client.request('I'));
}

}  // namespace
}  // namespace qel::sim
