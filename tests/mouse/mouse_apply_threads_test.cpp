#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "messaging/messages.h"
#include "mouse/apply_rig.h"
#include "mouse/mouse_apply_worker.h"
#include "mouse/mouse_commands.h"
#include "mouse/mouse_page_edits.h"

namespace qel::mouse {
namespace {

using test::ApplyRig;
using test::kMainWindow;

// Holds the worker inside its first transport wait until the test opens the gate.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  bool reached = false;

  device::TransportTiming timing() {
    auto timing = device::TransportTiming::none();
    timing.wait = [this](std::chrono::milliseconds) {
      std::unique_lock lock(mutex);
      reached = true;
      opened.notify_all();
      opened.wait(lock, [this] { return open; });
    };
    return timing;
  }
  bool waitReached() {
    std::unique_lock lock(mutex);
    return opened.wait_for(lock, std::chrono::seconds(30), [this] { return reached; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    opened.notify_all();
  }
};

std::shared_ptr<const MouseApplyResult> finishedResult(const test::RecordingHub& hub) {
  for (const auto& [window, message] : hub.posted()) {
    if (message.id == msg::kApplyProgress && message.wParam == msg::progress::kFinished) {
      EXPECT_EQ(window, kMainWindow);
      return std::any_cast<std::shared_ptr<const MouseApplyResult>>(message.payload);
    }
  }
  return nullptr;
}

TEST(MouseApplyWorker, RunsOnItsOwnThreadAndKeepsARequestMadeMeanwhile) {
  Gate gate;
  ApplyRig rig(gate.timing());
  MouseApplyWorker worker(*rig.mouse.link);
  worker.start(rig.job(ApplyRig::full()));
  ASSERT_TRUE(gate.waitReached());
  EXPECT_TRUE(worker.running());
  // A DPI edit made while the full write runs waits for it instead of being lost.
  setDpiStep(rig.model, 0, 150);
  worker.start(rig.job(ApplyRig::single(device::op::kTable, 0, {.suppressProgress = true})));
  gate.release();

  const auto second = worker.wait();
  ASSERT_TRUE(second);
  EXPECT_FALSE(worker.running());
  EXPECT_FALSE(second->fullCheck);
  EXPECT_EQ(rig.mouse.read(0x06, 0, 0, 4, 2), (test::Bytes{150, 0}));
  const auto first = finishedResult(rig.hub);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->fullWrite);
  EXPECT_EQ(rig.hub.summary().front(),
            std::make_tuple(msg::kApplyProgress, std::int64_t{msg::progress::kShow}, std::int64_t{1}));
  EXPECT_EQ(rig.hub.timers().size(), 2u);
  // The stamp the mouse holds is the one of the last run, in the file too.
  EXPECT_EQ(rig.mouse.memory().stamp(0), second->stamps[0]);
  EXPECT_EQ(readStamps(rig.folder.folder)[0], second->stamps[0]);
  EXPECT_FALSE(worker.wait());
}

// The mouse goes away part way through a full write: the run ends with its sends
// failed, reports its end and leaves the worker idle.
TEST(MouseApplyWorker, UnplugDuringAFullWrite) {
  for (const bool pulled : {false, true}) {
    std::atomic<int> waits{0};
    std::shared_ptr<sim::MemoryBackend> backend;
    auto timing = device::TransportTiming::none();
    timing.wait = [&](std::chrono::milliseconds) {
      if (++waits == 12 && pulled) backend->unplug("m7");
    };
    ApplyRig rig(timing);
    backend = rig.mouse.backend;
    if (!pulled) rig.mouse.memory().setFaults({.unplugAfterPackets = 12});
    MouseApplyWorker worker(*rig.mouse.link);
    worker.start(rig.job(ApplyRig::full({.force = true, .allProfiles = true})));
    ASSERT_TRUE(rig.hub.waitFor(msg::kApplyProgress, msg::progress::kFinished)) << pulled;
    const auto result = worker.wait();
    ASSERT_TRUE(result);
    EXPECT_FALSE(worker.running());
    EXPECT_TRUE(result->fullWrite);
    EXPECT_GT(result->commandsFailed, 0) << pulled;
    EXPECT_LT(rig.mouse.memory().packetCount(), 13u);
    EXPECT_TRUE(rig.hub.waitFor(msg::kApplyProgress, msg::progress::kHide, std::chrono::seconds(0)));
    // The stamp is renewed in the file all the same; the next full check rewrites.
    EXPECT_EQ(readStamps(rig.folder.folder)[0], result->stamps[0]);
  }
}

// A full write cut after any packet (the program killed there: its result is never
// taken) leaves the file's stamp marked, so the next check writes the whole profile and
// the mouse then holds what the page shows.
TEST(MouseApplyWorker, AWriteCutAnywhereIsRedoneInFull) {
  for (const std::size_t cut : {1u, 3u, 4u, 10u, 40u}) {
    SCOPED_TRACE(cut);
    std::stop_source stopper;
    std::size_t cutAt = 0;  // packet count at which the run is stopped; 0 = never
    ApplyRig* rigOf = nullptr;
    auto timing = device::TransportTiming::none();
    timing.wait = [&](std::chrono::milliseconds) {
      if (cutAt != 0 && rigOf->mouse.memory().packetCount() >= cutAt) {
        cutAt = 0;
        stopper.request_stop();
      }
    };
    ApplyRig rig(timing);
    rigOf = &rig;
    rig.run(ApplyRig::full());
    ASSERT_TRUE(rig.run(ApplyRig::full()).stampsMatched);

    setDpiStep(rig.model, 0, 150);
    cutAt = rig.mouse.memory().packetCount() + cut;
    runMouseApply(*rig.mouse.link, rig.job(ApplyRig::full({.force = true})), stopper.get_token());

    rig.model = rig.folder.filled();  // the next start
    const auto redone = rig.run(ApplyRig::full());
    EXPECT_TRUE(redone.fullWrite);
    EXPECT_FALSE(redone.stampsMatched);
    EXPECT_TRUE(rig.run(ApplyRig::full()).stampsMatched);
    ApplyRig fresh;  // a mouse that never saw the cut, written from the same page
    fresh.model = rig.model;
    fresh.run(ApplyRig::full({.force = true}));
    EXPECT_EQ(rig.mouse.read(0x06, 0, 0, 0, 32), fresh.mouse.read(0x06, 0, 0, 0, 32));
  }
}

TEST(MouseApplyWorker, DestructionWaitsForTheRun) {
  Gate gate;
  ApplyRig rig(gate.timing());
  {
    MouseApplyWorker worker(*rig.mouse.link);
    worker.start(rig.job(ApplyRig::full()));
    ASSERT_TRUE(gate.waitReached());
    gate.release();
  }
  EXPECT_TRUE(rig.hub.waitFor(msg::kApplyProgress, msg::progress::kFinished, std::chrono::seconds(0)));
}

}  // namespace
}  // namespace qel::mouse
