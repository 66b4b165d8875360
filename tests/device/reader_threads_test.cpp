// Reader threads: one per present entry, every input report handed over in order,
// and an end once the entry goes absent.

#include "device/reader_threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "device/fake_hid.h"
#include "device/find_dev.h"

namespace qel::device {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::FakeHid;

// What the readers handed over, with a wait for a given count.
struct Inbox {
  // Runs on the reader threads, so the append happens under the mutex. notify_all wakes every
  // waiting test whose count may now be reached.
  void take(std::size_t index, std::span<const std::uint8_t> report) {
    std::lock_guard lock(mutex);
    reports.emplace_back(index, Bytes(report.begin(), report.end()));
    arrived.notify_all();
  }
  // The predicate is checked under the lock before any sleep, so reports that came in before the
  // call still count. The result is false if fewer than count reports arrive within ten seconds,
  // so an ASSERT on it fails the test instead of hanging it.
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, 10s, [&] { return reports.size() >= count; });
  }
  // Returns a copy made under the lock, so the caller can index it while reader threads may still
  // append.
  std::vector<std::pair<std::size_t, Bytes>> all() {
    std::lock_guard lock(mutex);
    return reports;
  }
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::pair<std::size_t, Bytes>> reports;
};

// The two entries share vendor and name and differ only in pid, 0x4010 and 0x4011. Plugging one
// device therefore makes only that entry present.
class ReaderThreadsTest : public ::testing::Test {
 protected:
  ReaderThreadsTest() {
    system.addBackend(fake);
    entries.resize(2);
    for (auto& entry : entries) {
      entry.devType = 2;
      entry.vids = {0x3151};
      entry.devNames = {"Keyboard"};
    }
    entries[0].pid = 0x4010;
    entries[1].pid = 0x4011;
    // Every presence change that findDev reports goes to readers.update. This is how a removal
    // ends a reader without the test calling ReaderThreads itself.
    findDev.setPresenceListener([this](std::size_t index, const DeviceEntry& entry) { readers.update(index, entry); });
  }

  // The pair holds the input path first and the command path second, as the tests bind it. Only
  // the input path gets pushed reports.
  std::pair<std::string, std::string> plug(std::size_t index, const char* instance) {
    return fake->addDevice(0x3151, static_cast<std::uint16_t>(entries[index].pid), u"Keyboard", instance);
  }

  // Member order matters: fake and system are built before findDev uses system, and inbox before
  // the readers' callback refers to it. Destruction runs in reverse, so readers end before inbox
  // goes away.
  std::shared_ptr<FakeHid> fake = std::make_shared<FakeHid>();
  hid::System system;
  std::vector<DeviceEntry> entries;
  FindDev findDev{system};
  Inbox inbox;
  ReaderThreads readers{[this](std::size_t index, std::span<const std::uint8_t> report) { inbox.take(index, report); },
                        1ms};
};

TEST_F(ReaderThreadsTest, OneReaderPerPresentEntryHandsOverEveryReport) {
  const auto [input, command] = plug(1, "rx");
  ASSERT_EQ(findDev.scan(entries[1]), 1);
  // startMissing returns how many readers it started. Entry 0 has no device, so only entry 1
  // counts.
  EXPECT_EQ(readers.startMissing(entries), 1u);
  EXPECT_FALSE(readers.running(0));
  EXPECT_TRUE(readers.running(1));
  EXPECT_EQ(readers.startMissing(entries), 0u) << "a running reader is not started again";

  fake->pushInput(input, {0x05, 0x01, 0x02});
  fake->pushInput(input, {0x05, 0x01, 0x03});
  ASSERT_TRUE(inbox.waitFor(2));
  const auto reports = inbox.all();
  EXPECT_EQ(reports[0], (std::pair<std::size_t, Bytes>{1, {0x05, 0x01, 0x02}}));
  EXPECT_EQ(reports[1], (std::pair<std::size_t, Bytes>{1, {0x05, 0x01, 0x03}}));
}

// inputReportLength is set after the scan, so the reader is what applies the limit. The 300-byte
// report comes out as its first 4 bytes.
TEST_F(ReaderThreadsTest, ReadsAtMostTheInputReportLength) {
  const auto [input, command] = plug(0, "kb");
  ASSERT_EQ(findDev.scan(entries[0]), 1);
  entries[0].inputCaps.inputReportLength = 4;
  readers.startMissing(entries);
  fake->pushInput(input, Bytes(300, 0x05));
  ASSERT_TRUE(inbox.waitFor(1));
  EXPECT_EQ(inbox.all()[0].second.size(), 4u);
}

TEST_F(ReaderThreadsTest, RemovalEndsTheReaderAndArrivalStartsANewOne) {
  const auto [input, command] = plug(0, "kb");
  ASSERT_EQ(findDev.scan(entries[0]), 1);
  readers.startMissing(entries);
  ASSERT_TRUE(readers.running(0));

  fake->unplug(input);
  fake->unplug(command);
  ASSERT_TRUE(findDev.onRemoval(entries, input));
  EXPECT_TRUE(readers.waitEnded(0, 10s));
  // The entry is now absent, so there is nothing to restart.
  EXPECT_EQ(readers.startMissing(entries), 0u);

  const auto [input2, command2] = plug(0, "kb2");
  // Arrival is signalled with the new command path, yet the reader that starts reads the new input
  // path.
  ASSERT_TRUE(findDev.onArrival(entries, command2));
  EXPECT_EQ(readers.startMissing(entries), 1u);
  fake->pushInput(input2, {0x05, 0x11});
  ASSERT_TRUE(inbox.waitFor(1));
  EXPECT_EQ(inbox.all()[0].second, (Bytes{0x05, 0x11}));
}

TEST_F(ReaderThreadsTest, EndingTheReadersReleasesBlockedReads) {
  plug(0, "kb");
  plug(1, "rx");
  ASSERT_EQ(findDev.scan(entries[0]), 1);
  ASSERT_EQ(findDev.scan(entries[1]), 1);
  {
    ReaderThreads local([](std::size_t, std::span<const std::uint8_t>) {}, 1ms);
    EXPECT_EQ(local.startMissing(entries), 2u);
  }  // joins both: the blocked reads return when their handles close
  // The handles are closed by the time the local readers have been destroyed.
  EXPECT_FALSE(entries[0].readHandle->isOpen());
}

}  // namespace
}  // namespace qel::device
