// The discovery worker's queue: scans asked for while one runs wait behind it, a
// request like one that waits adds nothing, and results come in the order asked.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/discovery_worker.h"
#include "messaging/messages.h"

namespace qel::shell {
namespace {

using Kind = DiscoveryRequest::Kind;

constexpr WindowId kWindow = 7;

// Lists nothing while shut; gives up after 10 s so that a fault fails the test
// rather than hanging it.
class GateBackend final : public hid::Backend {
 public:
  std::vector<hid::InterfaceInfo> enumerate() override {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
    return {};
  }
  bool owns(const std::string&) const override { return false; }
  std::unique_ptr<hid::Handle> open(const std::string&, hid::Access) override { return nullptr; }

  void letThrough() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  bool waitEntered() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return entered_ > 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int entered_ = 0;
};

// Keeps what the worker posts.
class ResultHub final : public MessageHub {
 public:
  bool post(WindowId target, WindowMessage message) override {
    const auto* result = std::any_cast<std::shared_ptr<const DiscoveryResult>>(&message.payload);
    std::lock_guard lock(mutex_);
    if (target != kWindow || message.id != msg::kDiscoveryResult || !result || !*result) {
      ++strays_;
    } else {
      results_.push_back((*result)->request);
    }
    changed_.notify_all();
    return true;
  }
  std::optional<std::int64_t> send(WindowId, WindowMessage) override { return std::nullopt; }
  bool startTimer(WindowId, int, std::chrono::milliseconds) override { return false; }
  bool stopTimer(WindowId, int) override { return false; }

  // The results posted once count have come (deadline 10 s).
  std::vector<DiscoveryRequest> waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return results_.size() >= count; });
    return results_;
  }
  int strays() {
    std::lock_guard lock(mutex_);
    return strays_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<DiscoveryRequest> results_;
  int strays_ = 0;
};

TEST(DiscoveryWorker, RequestsThatWaitBehindAScanCoalesceAndKeepTheirOrder) {
  const std::string mouse = "\\\\?\\HID#VID_3151&PID_5023&MI_00&COL_02#mouse";
  auto gate = std::make_shared<GateBackend>();
  hid::System system;
  system.addBackend(gate);
  ResultHub hub;
  auto worker = std::make_unique<DiscoveryWorker>(system, std::vector<DeviceEntry>{}, hub, kWindow);

  ASSERT_TRUE(worker->submit({Kind::Full, {}}));
  ASSERT_TRUE(gate->waitEntered()) << "the first scan runs";
  // While it runs: one more full scan, one arrival and one removal of the path wait.
  struct Asked {
    DiscoveryRequest request;
    bool queued;
  };
  const std::vector<Asked> asked{
      {{Kind::Full, {}}, true},
      {{Kind::Full, {}}, false},
      {{Kind::Arrival, mouse}, true},
      {{Kind::Removal, mouse}, true},
      {{Kind::Arrival, mouse}, false},  // the same path in other case is the same interface
      {{Kind::Removal, "\\\\?\\hid#vid_3151&pid_5023&mi_00&col_02#mouse"}, false},
      {{Kind::Full, {}}, false},
  };
  for (const Asked& each : asked) {
    EXPECT_EQ(worker->submit(each.request), each.queued)
        << static_cast<int>(each.request.kind) << " " << each.request.path;
  }
  gate->letThrough();

  hub.waitFor(4);
  worker.reset();  // nothing else was waiting: no later result
  const auto results = hub.waitFor(4);
  ASSERT_EQ(results.size(), 4u);
  const std::vector<std::pair<Kind, std::string>> expected{
      {Kind::Full, ""}, {Kind::Full, ""}, {Kind::Arrival, mouse}, {Kind::Removal, mouse}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(results[i].kind, expected[i].first) << i;
    EXPECT_EQ(results[i].path, expected[i].second) << i;
  }
  EXPECT_EQ(hub.strays(), 0);
}

}  // namespace
}  // namespace qel::shell
