// The reader threads and the event dispatcher against the hub's UI thread: reports
// from the virtual devices become status polls and page events, many producers feed
// the queue at once, and the dispatcher keeps going after the queue was full.

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

#include "shell_fixture.h"

namespace qel::shell::test {
namespace {

using Lines = std::vector<std::string>;

class ShellThreads : public ShellFixture {
 protected:
  // Waits (deadline 10 s) until the view holds the line; the view is read on the UI thread.
  bool waitForCall(const std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      // Counted before looking, so a message handled meanwhile ends the wait below.
      const std::size_t seen = hub_.handled();
      bool found = false;
      hub_.onUi([&] { found = view_.has(line); });
      if (found) return true;
      hub_.waitHandled(seen + 1);
    }
    return false;
  }
  // Waits (deadline 10 s) until the view holds count lines that begin with prefix.
  bool waitForCount(const std::string& prefix, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::size_t seen = hub_.handled();
      if (countCalls(prefix) >= count) return true;
      hub_.waitHandled(seen + 1);
    }
    return false;
  }
  std::size_t countCalls(const std::string& prefix) {
    std::size_t count = 0;
    hub_.onUi([&] {
      for (const auto& call : view_.calls) count += call.rfind(prefix, 0) == 0;
    });
    return count;
  }
};

TEST_F(ShellThreads, KnobReportsBecomePageEvents) {
  plug(kCable);
  start();
  core_->knobFunctions().up = 307;                  // queues kind 3
  core_->knobFunctions().down = 313;                // queues kind 2
  backend_->pushInput(kCable, {5, 0x41, 0x83, 0});  // up, 3 steps
  backend_->pushInput(kCable, {5, 0x41, 0x02, 0});  // down, 2 steps
  EXPECT_TRUE(waitForCall("event 2040 307 0"));
  EXPECT_TRUE(waitForCall("event 2032 313 0"));
  EXPECT_EQ(core_->selectedEntry(), 1);  // the step count never selects an entry
}

TEST_F(ShellThreads, KeyboardStateReportsReachThePage) {
  plug(kCable);
  start();
  backend_->pushInput(kCable, {5, 0x31, 0, 2});  // current profile 2
  EXPECT_TRUE(waitForCall("deviceProfile 2"));
  backend_->pushInput(kCable, {5, 0x31, 1, 0});  // lighting changed on the device
  EXPECT_TRUE(waitForCall("lightingChanged"));
}

TEST_F(ShellThreads, ReceiverOnlineChangesAskForAPoll) {
  auto receiver = plug(kReceiver);
  start();
  receiver.memory->setStatus(0, 0x40);
  backend_->pushInput(kReceiver, {5, 0x00, 0, 0});  // offline
  EXPECT_TRUE(waitForCall("connection res/Home/2.4GNoConnect.png nocharge"));
  receiver.memory->setStatus(1, 0x40);
  backend_->pushInput(kReceiver, {5, 0x01, 0, 0});
  EXPECT_TRUE(waitForCall("connection res/Home/2.4GConnect.png nocharge"));
}

TEST_F(ShellThreads, MouseButtonsAreShownAndQueuedByTheirFunction) {
  plug(kMouse);
  start();
  ASSERT_TRUE(core_->buttonMap().set(2, {1, 1}));  // button 1: DPI group, kind 1
  ASSERT_TRUE(core_->buttonMap().set(4, {2, 4}));  // button 3: kind 4
  backend_->pushInput(kMouse, {5, 1, 0x0A, 0});    // buttons 1 and 3 down
  EXPECT_TRUE(waitForCall("button 1 1")) << view_.joined();
  EXPECT_TRUE(waitForCall("button 3 1"));
  EXPECT_TRUE(waitForCall("event 2031 257 2"));  // value2 1 + group 1 x 256, mouse entry 2
  EXPECT_TRUE(waitForCall("event 2041 513 2"));
  backend_->pushInput(kMouse, {5, 1, 0x00, 0});  // both up: kind 1 with value 0 is dropped
  EXPECT_TRUE(waitForCall("event 2041 512 2"));
  EXPECT_TRUE(waitForCall("button 1 0"));
  EXPECT_EQ(countCalls("event 2031"), 1u);
}

TEST_F(ShellThreads, ManyProducersAndAFullQueue) {
  plug(kCable);
  start();
  // Hold the UI thread so the dispatcher blocks on its first send and the queue fills.
  std::latch held(1);
  std::latch release(1);
  std::thread holder([&] {
    hub_.onUi([&] {
      held.count_down();
      release.wait();
    });
  });
  held.wait();
  constexpr int kProducers = 4;
  constexpr int kEach = 60;
  std::atomic<int> accepted{0};
  {
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
      producers.emplace_back([&, p] {
        for (int i = 0; i < kEach; ++i) accepted += core_->eventQueue().push({0, 3, 1, 1000 + p * kEach + i});
      });
    }
    for (auto& producer : producers) producer.join();
  }
  // At most 99 wait (plus the one the dispatcher holds); the rest were refused.
  EXPECT_LE(accepted.load(), 100);
  EXPECT_GE(accepted.load(), 99);
  release.count_down();
  holder.join();
  ASSERT_TRUE(waitForCount("event 2040", static_cast<std::size_t>(accepted.load())));
  // The dispatcher goes on taking events after the queue was full.
  ASSERT_TRUE(core_->eventQueue().push({0, 3, 1, 5}));
  EXPECT_TRUE(waitForCall("event 2040 5 0"));
  EXPECT_EQ(countCalls("event 2040"), static_cast<std::size_t>(accepted.load()) + 1);
}

TEST_F(ShellThreads, StopWhileReadersAndDispatcherAreBusy) {
  plug(kCable);
  plug(kMouse);
  start();
  core_->knobFunctions().up = 307;
  std::atomic<bool> stopFeeding{false};
  std::thread feeder([&] {
    for (int i = 0; i < 200 && !stopFeeding; ++i) {
      backend_->pushInput(kCable, {5, 0x41, 0x81, 0});
      backend_->pushInput(kMouse, {5, 1, static_cast<std::uint8_t>(i & 1), 0});
    }
  });
  EXPECT_TRUE(waitForCall("event 2040 307 0"));
  stop();  // joins readers and dispatcher while they may be sending
  stopFeeding = true;
  feeder.join();
}

}  // namespace
}  // namespace qel::shell::test
