/*
 * Drives BleBusClient against a simulated peer in a temporary bus folder. Text reports, text
 * commands and queries go to the peer's handlers, and the handlers' replies come back as return
 * values. Pushed events reach the client's handler in order, and a missing or departed peer shows
 * up as a failed connect, a failed query or a closed client. The fixture's handlers record what
 * arrived under a mutex and answer with distinct values (1, -7 and 0xBEEF), so each reply can be
 * matched to its request. Connect fails until the peer has been started.
 */
#include <gtest/gtest.h>

#include <condition_variable>

#include "device/ble_bus_client.h"
#include "device/bus_test_peer.h"
#include "sim/ble_bus_peer.h"
#include "support/temp_dir.h"

namespace qel::ble {
namespace {

// Stores each event's code and text under the mutex. waitFor returns true once at least count
// events have arrived, and false at test::kDeadline.
struct Events {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::pair<std::int32_t, std::string>> received;

  BleBusClient::EventHandler handler() {
    return [this](std::int32_t code, const std::string& text) {
      std::lock_guard lock(mutex);
      received.emplace_back(code, text);
      arrived.notify_all();
    };
  }
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, test::kDeadline, [&] { return received.size() >= count; });
  }
};

class BleBusTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  std::mutex mutex_;
  std::vector<std::string> texts_;
  std::vector<std::tuple<std::int32_t, std::int32_t, std::string>> commands_;
  // Declared last, so the peer is built after the folder and the vectors its handlers write, and
  // destroyed before them.
  sim::BleBusPeer peer_{dir_.path(), "bridge",
                        sim::BleBusPeerHandlers{[this](std::string_view text) {
                                                  std::lock_guard lock(mutex_);
                                                  texts_.emplace_back(text);
                                                  return std::uint16_t{1};
                                                },
                                                [this](std::int32_t f2, std::int32_t f3, std::string_view text) {
                                                  std::lock_guard lock(mutex_);
                                                  commands_.emplace_back(f2, f3, text);
                                                  return std::int32_t{-7};
                                                },
                                                [] { return std::uint16_t{0xBEEF}; }}};
};

TEST_F(BleBusTest, RequestsReachThePeerAndRepliesComeBack) {
  ASSERT_TRUE(peer_.start());
  Events events;
  auto client = BleBusClient::connect(dir_.path(), events.handler());
  ASSERT_TRUE(client);
  EXPECT_EQ(client->peerName(), "bridge");

  const std::string report(123, 'A');
  EXPECT_EQ(client->sendText(report), 1);
  // The values -2 and 70000 check that signed numbers and numbers wider than 16 bits reach the
  // peer unchanged.
  EXPECT_EQ(client->textCommand(-2, 70000, "name"), -7);
  EXPECT_EQ(client->query(), 0xBEEF);
  std::lock_guard lock(mutex_);
  EXPECT_EQ(texts_, std::vector<std::string>{report});
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0], std::make_tuple(-2, 70000, std::string("name")));
}

TEST_F(BleBusTest, DeliversEventsInOrder) {
  ASSERT_TRUE(peer_.start());
  Events events;
  auto client = BleBusClient::connect(dir_.path(), events.handler());
  ASSERT_TRUE(client);
  // A successful query means the peer has accepted the connection, so pushEvent reaches this
  // client and returns 1.
  ASSERT_TRUE(client->query());  // the peer has accepted the connection
  EXPECT_EQ(peer_.pushEvent(3, "connected"), 1u);
  EXPECT_EQ(peer_.pushEvent(-1, ""), 1u);
  ASSERT_TRUE(events.waitFor(2));
  std::lock_guard lock(events.mutex);
  EXPECT_EQ(events.received[0], std::make_pair(3, std::string("connected")));
  // An empty text arrives as an empty string, and the second event arrives after the first.
  EXPECT_EQ(events.received[1], std::make_pair(-1, std::string()));
}

TEST_F(BleBusTest, UsesTheFirstPeerByNameAndIgnoresOtherFiles) {
  // Adds a regular file whose name sorts before both peers, and a peer started before bridge. The
  // client must skip the file and pick bridge by name, not by start order.
  dir_.write("BLE#aaa.sock", "not a socket");
  sim::BleBusPeer later(dir_.path(), "zzz", {});
  ASSERT_TRUE(later.start());
  ASSERT_TRUE(peer_.start());
  auto client = BleBusClient::connect(dir_.path(), {});
  ASSERT_TRUE(client);
  EXPECT_EQ(client->peerName(), "bridge");
}

TEST_F(BleBusTest, FailsWithoutAPeerAndWhenThePeerLeaves) {
  EXPECT_FALSE(BleBusClient::connect(dir_.path(), {}));
  ASSERT_TRUE(peer_.start());
  auto client = BleBusClient::connect(dir_.path(), {});
  ASSERT_TRUE(client);
  peer_.stop();
  // After the peer stops, the query fails and the client reports itself closed.
  EXPECT_FALSE(client->query());
  EXPECT_FALSE(client->isOpen());
}

TEST_F(BleBusTest, HandlerMayCloseTheClient) {
  ASSERT_TRUE(peer_.start());
  Events events;
  // Declared before connect so the handler can reach it. The event is pushed only after connect
  // has returned and the query has succeeded, so the pointer is set by then.
  std::unique_ptr<BleBusClient> client;
  client = BleBusClient::connect(dir_.path(), [&](std::int32_t code, const std::string& text) {
    // Closing the client from inside its own event handler must not hang, and the event is still
    // recorded after the close.
    client->close();
    events.handler()(code, text);
  });
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->query());
  EXPECT_EQ(peer_.pushEvent(1, "bye"), 1u);
  ASSERT_TRUE(events.waitFor(1));
  EXPECT_FALSE(client->isOpen());
}

}  // namespace
}  // namespace qel::ble
