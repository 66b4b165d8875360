/*
 * Checks BusWatcher against simulated bus devices in a temporary folder. It must report each
 * interface socket that appears or disappears through its two callbacks, ignore regular files and
 * Bluetooth bridge sockets, and report a replaced socket as an unplug followed by a plug. Recorder
 * turns the callbacks into an ordered list of "+path" and "-path" strings and lets a test wait for
 * a given count of them. Devices are built from interface() attributes, which differ only in
 * interface number, collection and instance. The tests also cover stopping twice, stopping from
 * inside a callback and removing the whole folder.
 */
#include "device/bus_watcher.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "device/bus_test_peer.h"
#include "sim/ble_bus_peer.h"
#include "sim/bus_device.h"
#include "support/temp_dir.h"

namespace qel::hid {
namespace {

// Records every notification as "+path" or "-path".
class Recorder {
 public:
  // The first callback is the plug notification, the second the unplug notification.
  HotplugCallbacks callbacks() {
    return {[this](const std::string& path) { add("+" + path); }, [this](const std::string& path) { add("-" + path); }};
  }
  // Waits until `count` notifications arrived, then returns them all.
  std::vector<std::string> waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The wait result is ignored: after the deadline, whatever has arrived is returned, so the
    // caller's size assertion shows the shortfall.
    changed_.wait_for(lock, test::kDeadline, [&] { return seen_.size() >= count; });
    return seen_;
  }

 private:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    seen_.push_back(std::move(entry));
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> seen_;
};

sim::BusInterfaceAttributes interface(int mi, const std::string& instance) {
  sim::BusInterfaceAttributes a;
  a.vendorId = 0x1234;
  a.productId = 0x5678;
  a.interfaceNumber = mi;
  // The collection is the interface number plus one, so interface 1 gets collection 2.
  a.collection = mi + 1;
  a.instance = instance;
  return a;
}

TEST(BusWatcher, ReportsPlugAndUnplugOfSocketsOnly) {
  test::TempDir dir;
  // This device is built before its folder exists and is started only after the folder is made.
  sim::BusDevice already(dir.path() / "bus", interface(0, "old"), {});
  std::filesystem::create_directories(dir.path() / "bus");
  ASSERT_TRUE(already.start());
  Recorder recorder;
  BusWatcher watcher(dir.path() / "bus", recorder.callbacks());
  ASSERT_TRUE(watcher.start());

  // None of these is an interface: they must not be reported.
  dir.write("bus/HID#VID_1234&PID_5678&MI_05&COL_06#file.sock", "regular file");
  dir.write("bus/readme.txt", "x");
  sim::BleBusPeer bridge(dir.path() / "bus", "bridge", {});
  ASSERT_TRUE(bridge.start());

  sim::BusDevice device(dir.path() / "bus", interface(1, "new"), {});
  ASSERT_TRUE(device.start());
  // The device present before the watcher started is not reported as plugged; only the new one is.
  const auto plugged = recorder.waitFor(1);
  ASSERT_EQ(plugged.size(), 1u);
  EXPECT_EQ(plugged[0], "+" + device.interfacePath());

  device.stop();
  already.stop();
  auto unplugged = recorder.waitFor(3);
  ASSERT_EQ(unplugged.size(), 3u);
  // The two unplugs may arrive in either order, so they are sorted after the plug entry.
  std::sort(unplugged.begin() + 1, unplugged.end());
  EXPECT_EQ(unplugged[1], "-" + already.interfacePath());
  EXPECT_EQ(unplugged[2], "-" + device.interfacePath());
}

TEST(BusWatcher, ReplacingASocketIsAnUnplugAndAPlug) {
  test::TempDir dir;
  Recorder recorder;
  BusWatcher watcher(dir.path(), recorder.callbacks());
  ASSERT_TRUE(watcher.start());
  sim::BusDevice first(dir.path(), interface(0, "same"), {});
  ASSERT_TRUE(first.start());
  ASSERT_EQ(recorder.waitFor(1).size(), 1u);
  // The same attributes give the same interface path, so starting the second device replaces the
  // first device's socket.
  sim::BusDevice second(dir.path(), interface(0, "same"), {});
  ASSERT_TRUE(second.start());
  const auto path = first.interfacePath();
  EXPECT_EQ(recorder.waitFor(3), (std::vector<std::string>{"+" + path, "-" + path, "+" + path}));
}

TEST(BusWatcher, StopsCleanlyAndCanBeStoppedFromACallback) {
  test::TempDir dir;
  {
    BusWatcher idle(dir.path(), {});
    ASSERT_TRUE(idle.start());
    idle.stop();
    // A second stop must do nothing.
    idle.stop();
  }
  std::mutex mutex;
  std::condition_variable called;
  bool stopped = false;
  BusWatcher* self = nullptr;
  // The plug callback stops its own watcher. self is set before start, so it is valid when the
  // callback runs, and stop is called before the test mutex is taken.
  BusWatcher watcher(dir.path(), {[&](const std::string&) {
                                    self->stop();
                                    std::lock_guard lock(mutex);
                                    stopped = true;
                                    called.notify_all();
                                  },
                                  {}});
  self = &watcher;
  ASSERT_TRUE(watcher.start());
  sim::BusDevice device(dir.path(), interface(0, "x"), {});
  ASSERT_TRUE(device.start());
  std::unique_lock lock(mutex);
  EXPECT_TRUE(called.wait_for(lock, test::kDeadline, [&] { return stopped; }));
}

TEST(BusWatcher, ReportsEverythingGoneWhenTheFolderIsRemoved) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "bus");
  sim::BusDevice device(dir.path() / "bus", interface(0, "x"), {});
  ASSERT_TRUE(device.start());
  Recorder recorder;
  BusWatcher watcher(dir.path() / "bus", recorder.callbacks());
  ASSERT_TRUE(watcher.start());
  // Removing the whole folder must report each device in it as unplugged.
  std::filesystem::remove_all(dir.path() / "bus");
  EXPECT_EQ(recorder.waitFor(1), std::vector<std::string>{"-" + device.interfacePath()});
}

}  // namespace
}  // namespace qel::hid
