// The apply worker both device pages share, with a job that only records its edits:
// jobs given during a run wait for it and merge, none is lost, and a stop request
// reaches the run under way.

#include "device/apply_worker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace qel::device {
namespace {

struct EditsJob {
  std::vector<int> edits;
  void merge(EditsJob&& later) { edits.insert(edits.end(), later.edits.begin(), later.edits.end()); }
};

// Holds each run until the test lets it go, and collects what the runs saw.
struct Runs {
  std::mutex mutex;
  std::condition_variable_any changed;
  bool open = false;
  int entered = 0;
  bool sawStop = false;
  std::vector<std::vector<int>> finished;

  std::vector<int> run(EditsJob& job, std::stop_token stop) {
    std::unique_lock lock(mutex);
    ++entered;
    changed.notify_all();
    changed.wait(lock, stop, [&] { return open; });
    sawStop = stop.stop_requested();
    return job.edits;
  }
  void finish(const std::vector<int>& result) {
    std::lock_guard lock(mutex);
    finished.push_back(result);
    changed.notify_all();
  }
  bool waitUntil(const std::function<bool()>& done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), done);
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

using Worker = ApplyWorker<EditsJob, std::vector<int>>;

TEST(ApplyWorker, JobsGivenDuringARunWaitAndMergeIntoOne) {
  Runs runs;
  Worker worker([&](EditsJob& job, std::stop_token stop) { return runs.run(job, stop); },
                [&](const std::vector<int>& result) { runs.finish(result); });
  worker.submit({{1}});
  ASSERT_TRUE(runs.waitUntil([&] { return runs.entered == 1; }));
  worker.submit({{2}});
  worker.submit({{3}});
  EXPECT_TRUE(worker.busy());
  EXPECT_TRUE(worker.waiting());
  runs.release();

  ASSERT_TRUE(runs.waitUntil([&] { return runs.finished.size() == 2; }));
  EXPECT_EQ(runs.finished, (std::vector<std::vector<int>>{{1}, {2, 3}}));
  EXPECT_EQ(worker.takeResult(), (std::vector<int>{1}));
  EXPECT_EQ(worker.takeResult(), (std::vector<int>{2, 3}));
  EXPECT_FALSE(worker.takeResult());
  EXPECT_FALSE(worker.busy());

  // Idle again: the next job starts a run of its own.
  worker.submit({{4}});
  EXPECT_EQ(worker.wait(), (std::vector<int>{4}));
}

TEST(ApplyWorker, AStopReachesTheRunAndDropsTheWaitingJob) {
  Runs runs;
  Worker worker([&](EditsJob& job, std::stop_token stop) { return runs.run(job, stop); },
                [&](const std::vector<int>& result) { runs.finish(result); });
  worker.submit({{1}});
  ASSERT_TRUE(runs.waitUntil([&] { return runs.entered == 1; }));
  worker.submit({{2}});
  worker.requestStop();
  EXPECT_EQ(worker.wait(), (std::vector<int>{1}));
  EXPECT_TRUE(runs.sawStop);
  EXPECT_EQ(runs.entered, 1);
  EXPECT_FALSE(worker.busy());
}

}  // namespace
}  // namespace qel::device
