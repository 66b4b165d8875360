// The Bluetooth bridge behind its plugin boundary: loading, creation failure,
// registration, and the virtual bridge talking to a bridge peer on the bus.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "device/bridge_plugin.h"
#include "device/device_link.h"
#include "device/fake_hid.h"
#include "sim/ble_bus_peer.h"
#include "support/temp_dir.h"

namespace qel::device {
namespace {

using namespace std::chrono_literals;

// The built plugin is looked for in the bin folder under the test binary directory; tests that
// need a real bridge load it from there.
std::filesystem::path pluginFolder() { return test::binaryDir() / "bin"; }

// Collects bridge events from whatever thread the bridge calls back on: each event is stored as a
// code and text pair under the mutex, and every waiter is woken.
struct Events {
  BluetoothEventCallback callback() {
    return [this](std::int32_t code, std::string text) {
      std::lock_guard lock(mutex);
      received.emplace_back(code, std::move(text));
      arrived.notify_all();
    };
  }
  // Returns true as soon as any stored event has the given code, counting events that arrived
  // before the call, and false after ten seconds without one.
  bool waitFor(std::int32_t code) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, 10s, [&] {
      for (const auto& event : received) {
        if (event.first == code) return true;
      }
      return false;
    });
  }
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::pair<std::int32_t, std::string>> received;
};

// A keyboard on the fake HID bus, with Bluetooth mode on or off.
struct LinkRig {
  // Opens the fake keyboard's command path for writing and selects it, then fills the keyboard
  // command record with a key write (index 1, data 1 2 3 4), so DeviceWrite has something to send
  // by either route.
  LinkRig() {
    system.addBackend(fake);
    command = fake->addDevice(0x3151, 0x4010, u"Keyboard", "kb").second;
    link.linkState().setSelectedWriteHandle(system.open(command, hid::Access::Write));
    CommandRecord& record = link.commandRecord(DeviceKind::Keyboard);
    record.operation = op::kKey;
    record.key.keyIndex = 1;
    record.key.keyData = {1, 2, 3, 4};
  }
  std::shared_ptr<test::FakeHid> fake = std::make_shared<test::FakeHid>();
  hid::System system;
  std::string command;
  // Declared after system, so it is built after the system it is given.
  DeviceLink link{system, TransportTiming::none()};
};

TEST(BridgePluginTest, MissingPluginLeavesBluetoothOffAndUsbWorking) {
  test::TempDir emptyFolder;
  Events events;
  // With no plugin file in the folder, both loading and registration fail.
  EXPECT_EQ(BridgePlugin::load(emptyFolder.path(), events.callback(), {emptyFolder.path()}), nullptr);
  EXPECT_EQ(registerBridge(emptyFolder.path()), 0);

  LinkRig rig;
  rig.link.setBridge(nullptr);
  // With Bluetooth mode on and no bridge, the write fails with 0 instead of falling back to USB.
  // The one report counted at the end comes from the USB write made after the mode is turned off.
  rig.link.linkState().bluetoothMode = true;
  EXPECT_EQ(rig.link.DeviceWrite(DeviceKind::Keyboard), 0);
  rig.link.linkState().bluetoothMode = false;
  EXPECT_EQ(rig.link.DeviceWrite(DeviceKind::Keyboard), 1);
  EXPECT_EQ(rig.fake->sent().size(), 1u);
}

TEST(BridgePluginTest, AFileThatIsNoPluginIsRefused) {
  test::TempDir folder;
  // A file with the plugin's name but no library inside must be refused rather than loaded.
  folder.write(std::string(kBridgePluginFile), "not a library");
  Events events;
  EXPECT_EQ(BridgePlugin::load(folder.path(), events.callback(), {folder.path()}), nullptr);
}

TEST(BridgePluginTest, RegisteredWhenThePluginIsPresent) { EXPECT_EQ(registerBridge(pluginFolder()), 1); }

TEST(BridgePluginTest, CreationNeedsABusFolder) {
  Events events;
  // An empty bus folder list makes creation fail even though the real plugin is present.
  EXPECT_EQ(BridgePlugin::load(pluginFolder(), events.callback(), {}), nullptr);
}

class VirtualBridgeTest : public ::testing::Test {
 protected:
  // Every test here writes with Bluetooth mode on, so writes are meant for the bridge.
  VirtualBridgeTest() { rig.link.linkState().bluetoothMode = true; }

  // Sets up three peer handlers. Text reports are recorded and answered with 1. Text commands are
  // recorded as text|f2|f3 and answered with 0. Queries answer 0x0203, so a query result can be
  // told apart from the other replies.
  sim::BleBusPeerHandlers handlers() {
    return {[this](std::string_view text) {
              std::lock_guard lock(mutex);
              texts.emplace_back(text);
              return std::uint16_t{1};
            },
            [this](std::int32_t f2, std::int32_t f3, std::string_view text) {
              std::lock_guard lock(mutex);
              commands.push_back(std::string(text) + "|" + std::to_string(f2) + "|" + std::to_string(f3));
              return std::int32_t{0};
            },
            [] { return std::uint16_t{0x0203}; }};
  }

  test::TempDir bus;
  Events events;
  LinkRig rig;
  std::mutex mutex;
  std::vector<std::string> texts;
  std::vector<std::string> commands;
};

TEST_F(VirtualBridgeTest, WithoutAPeerSendsFail) {
  auto bridge = BridgePlugin::load(pluginFolder(), events.callback(), {bus.path()});
  ASSERT_NE(bridge, nullptr);
  rig.link.setBridge(bridge);
  // With no peer on the bus the bridge still loads, but the write fails with 0, and nothing goes
  // to USB instead.
  EXPECT_EQ(rig.link.DeviceWrite(DeviceKind::Keyboard), 0);
  EXPECT_TRUE(rig.fake->sent().empty());
}

TEST_F(VirtualBridgeTest, ReportsCommandsAndQueriesReachThePeer) {
  sim::BleBusPeer peer(bus.path(), "KB", handlers());
  ASSERT_TRUE(peer.start());
  auto bridge = BridgePlugin::load(pluginFolder(), events.callback(), {bus.path()});
  ASSERT_NE(bridge, nullptr);
  rig.link.setBridge(bridge);

  // The key write reaches the peer as a text report. The status write, with its bridge text and
  // two numbers, reaches it as a text command. The bridge query returns the peer's 0x0203 as the
  // DeviceWrite result.
  EXPECT_EQ(rig.link.DeviceWrite(DeviceKind::Keyboard), 1);
  CommandRecord& record = rig.link.commandRecord(DeviceKind::Keyboard);
  record.operation = op::kStatus;
  record.bridgeText = "KB-1";
  record.triple.f2 = 2;
  record.triple.f3 = -3;
  EXPECT_EQ(rig.link.DeviceWrite(DeviceKind::Keyboard), 1);
  record.operation = op::kBridgeQuery;
  EXPECT_EQ(rig.link.DeviceWrite(DeviceKind::Keyboard), 0x0203);

  // The peer handlers fill these vectors under this same mutex.
  std::lock_guard lock(mutex);
  ASSERT_EQ(texts.size(), 1u);
  // Only the length and the first ten hex bytes of the report text are checked.
  EXPECT_EQ(texts[0].size(), 123u);
  EXPECT_EQ(texts[0].substr(0, 30), "06 00 01 04 01 00 04 00 04 01 ");
  EXPECT_EQ(commands, std::vector<std::string>{"KB-1|2|-3"});
  // None of the three writes sent anything to the fake USB device.
  EXPECT_TRUE(rig.fake->sent().empty());
}

TEST_F(VirtualBridgeTest, EventsArriveWithTheirCodeAndText) {
  sim::BleBusPeer peer(bus.path(), "KB", handlers());
  ASSERT_TRUE(peer.start());
  auto bridge = BridgePlugin::load(pluginFolder(), events.callback(), {bus.path()});
  ASSERT_NE(bridge, nullptr);
  // A successful query comes first, so the peer has the bridge connected before events are pushed.
  // pushEvent returns how many clients received the event.
  ASSERT_TRUE(bridge->query());  // connected from here on
  EXPECT_GE(peer.pushEvent(bluetooth_event::kConnected, "connected"), 1u);
  EXPECT_GE(peer.pushEvent(0x501, "06 00 01 81"), 1u);
  ASSERT_TRUE(events.waitFor(0x501));
  {
    std::lock_guard lock(events.mutex);
    // Events arrive in the order they were pushed, each with its code and text unchanged.
    EXPECT_EQ(events.received[0], (std::pair<std::int32_t, std::string>{1, "connected"}));
    EXPECT_EQ(events.received[1], (std::pair<std::int32_t, std::string>{0x501, "06 00 01 81"}));
  }

  peer.stop();
  // Stopping the peer must reach the bridge as a disconnection event.
  EXPECT_TRUE(events.waitFor(bluetooth_event::kDisconnected)) << "a lost peer is a disconnection";
  bridge.reset();  // unloads without waiting for anything
}

}  // namespace
}  // namespace qel::device
