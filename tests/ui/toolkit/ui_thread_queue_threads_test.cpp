// Work handed to the UI thread from workers: all of it runs there, each worker's in its
// order, and what the work captured is seen whole (ThreadSanitizer checks the hand-over).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/toolkit/ui_thread_queue.h"

namespace qel::ui {
namespace {

TEST(UiThreadQueue, WorkFromManyThreadsRunsOnTheUiThreadInEachThreadsOrder) {
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  UiThreadQueue queue;
  const auto uiThread = std::this_thread::get_id();
  // Plain, unguarded UI-thread state: a hand-over the checkers cannot see shows here.
  std::vector<std::vector<int>> seen(kThreads);
  int ran = 0;
  bool allOnUiThread = true;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto payload = std::make_shared<std::string>(std::to_string(i));
        queue.post([&, t, payload] {
          allOnUiThread = allOnUiThread && std::this_thread::get_id() == uiThread;
          seen[t].push_back(std::stoi(*payload));
          ++ran;
        });
      }
    });
  }
  for (auto& worker : workers) worker.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran == kThreads * kEach; }, 10000)) << ran;
  EXPECT_TRUE(allOnUiThread);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kEach));
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(seen[t][i], i) << "thread " << t;
  }
}

TEST(UiThreadQueue, WorkStillQueuedWhenTheQueueGoesIsDropped) {
  bool ran = false;
  {
    UiThreadQueue queue;
    std::thread([&] { queue.post([&] { ran = true; }); }).join();
  }
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace qel::ui
