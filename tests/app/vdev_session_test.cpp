// The virtual device program end to end: the program finds it on the bus, talks
// to it, and sees it come and go through the same handlers as real hot-plug.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>

#include "app/device_session.h"
#include "device/bus_watcher.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"
#include "support/vdev_process.h"

namespace qel {
namespace {

using test::VdevProcess;

// Collects the paths that the bus watcher reports from its own thread; the mutex guards both
// lists, and changed wakes waiters after each addition.
struct HotplugLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> arrived, removed;

  hid::HotplugCallbacks callbacks() {
    return {[this](const std::string& path) { add(arrived, path); },
            [this](const std::string& path) { add(removed, path); }};
  }
  // The notify comes after the lock is released, so a woken waiter can take the mutex at once.
  void add(std::vector<std::string>& list, const std::string& path) {
    {
      std::lock_guard lock(mutex);
      list.push_back(path);
    }
    changed.notify_all();
  }
  // The predicate is checked under the lock before any sleep, so paths added before the call
  // count; returns false if fewer than count arrived within 5 s.
  bool waitFor(std::vector<std::string>& list, std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return list.size() >= count; });
  }
};

// The session sees only virtual devices in the given bus folder, with no transport delays, and
// reads its catalogue from the source tree.
DeviceSession makeSession(const test::TempDir& bus) {
  DeviceSessionOptions options;
  options.programFolder = test::sourceDir();
  options.busFolder = bus.path().string();
  options.realDevices = false;
  options.timing = device::TransportTiming::none();
  return DeviceSession(options);
}

TEST(VdevProcess, AnswersStatusAndKeepsWhatWasWritten) {
  test::TempDir bus;
  // The dump file sits beside the bus folder rather than inside it, so it is removed by hand at
  // the end.
  const auto dumpFile = bus.path().parent_path() / (bus.path().filename().string() + "-dump.json");
  VdevProcess vdev(
      {"--bus", bus.path().string(), "--kind", "keyboard", "--instance", "kb1", "--dump", dumpFile.string()});
  // The device opens two sockets named after its instance; the test waits for both.
  ASSERT_TRUE(test::waitForSockets(bus.path(), "kb1", 2));
  // Sets the status values that the device answers with, read back below as f1 1 and f2 228.
  ASSERT_EQ(vdev.command("status 1 228"), "ok");

  auto session = makeSession(bus);
  session.loadCatalogue();
  const auto index = session.firstPresent(device::DeviceKind::Keyboard);
  ASSERT_EQ(index, 0u);  // the cable keyboard, first in the catalogue
  ASSERT_TRUE(session.select(*index));
  auto& record = session.link().commandRecord(device::DeviceKind::Keyboard);
  record.clear();
  record.operation = device::op::kStatus;
  ASSERT_NE(session.link().DeviceRead(device::DeviceKind::Keyboard), 0);
  EXPECT_EQ(record.triple.f1, 1);
  EXPECT_EQ(record.triple.f2, 228);

  record.clear();
  record.operation = device::op::kKey;
  record.key.keyIndex = 3;
  record.key.keyData = {0x02, 0x29, 0, 0};
  ASSERT_NE(session.link().DeviceWrite(device::DeviceKind::Keyboard), 0);
  const auto dump = nlohmann::json::parse(*vdev.command("dump"));
  ASSERT_EQ(dump["regions"].size(), 1u);
  EXPECT_EQ(dump["regions"][0]["command"], 4);
  // The region is 16 bytes in hex, and the bytes 02 29 00 00 fill bytes 12 to 15, which is key
  // index 3 times 4 bytes.
  EXPECT_EQ(dump["regions"][0]["data"], "00000000000000000000000002290000");  // key 3 at address 12

  // Stopping unplugs it and leaves the memory in the dump file.
  EXPECT_EQ(vdev.stop(), 0);
  const auto saved = readFile(dumpFile);
  ASSERT_TRUE(saved);
  EXPECT_EQ(nlohmann::json::parse(*saved)["regions"], dump["regions"]);
  // A zero timeout checks that the sockets are already gone, without waiting.
  EXPECT_FALSE(test::waitForSockets(bus.path(), "kb1", 1, std::chrono::milliseconds(0)));
  std::filesystem::remove(dumpFile);
}

TEST(VdevProcess, PlugAndUnplugReachTheArrivalAndRemovalHandlers) {
  test::TempDir bus;
  auto session = makeSession(bus);
  session.loadCatalogue();
  EXPECT_FALSE(session.firstPresent(device::DeviceKind::Mouse));

  HotplugLog log;
  hid::BusWatcher watcher(bus.path(), log.callbacks());
  ASSERT_TRUE(watcher.start());

  VdevProcess vdev({"--bus", bus.path().string(), "--kind", "mouse", "--instance", "m1"});
  // One arrival is expected per socket, so two in all.
  ASSERT_TRUE(log.waitFor(log.arrived, 2));
  bool madePresent = false;
  {
    // The lock is held while the list is read, because the watcher thread may still add to it.
    std::lock_guard lock(log.mutex);
    for (const auto& path : log.arrived) madePresent |= session.finder().onArrival(session.entries(), path);
  }
  EXPECT_TRUE(madePresent);
  // The mouse is entry 2 of the catalogue.
  ASSERT_EQ(session.firstPresent(device::DeviceKind::Mouse), 2u);

  EXPECT_EQ(vdev.stop(), 0);  // SIGTERM removes the sockets: an unplug
  ASSERT_TRUE(log.waitFor(log.removed, 2));
  bool markedLost = false;
  {
    std::lock_guard lock(log.mutex);
    for (const auto& path : log.removed) markedLost |= session.finder().onRemoval(session.entries(), path);
  }
  EXPECT_TRUE(markedLost);
  EXPECT_FALSE(session.firstPresent(device::DeviceKind::Mouse));
  // The entry of a removed device reads linkStatus 255.
  EXPECT_EQ(session.entries()[2].linkStatus, 255);
  watcher.stop();
}

}  // namespace
}  // namespace qel
