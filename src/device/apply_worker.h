#pragma once
// The apply worker both device pages share: one run at a time on a thread of its
// own, stoppable between two commands, each run ending in a result the page takes
// on its own thread. A request made while a run goes on is never refused: it waits
// and runs as soon as that run ends, and requests that pile up meanwhile merge into
// one (Job::merge; the later model wins). The page never waits for a run.
//
// Job needs `void merge(Job&& later)`. The run function is called on the worker's
// thread; finished is called there too, after the result has been stored, and is
// how the page learns of it (a message through the hub).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace qel::device {

template <class Job, class Result>
class ApplyWorker {
 public:
  using Run = std::function<Result(Job&, std::stop_token)>;
  using Finished = std::function<void(const Result&)>;

  ApplyWorker(Run run, Finished finished) : run_(std::move(run)), finished_(std::move(finished)) {}
  // A run under way stops between two commands; a waiting request is given up.
  ~ApplyWorker() {
    requestStop();
    if (thread_.joinable()) thread_.join();
  }
  ApplyWorker(const ApplyWorker&) = delete;
  ApplyWorker& operator=(const ApplyWorker&) = delete;

  // Runs the job now, or after the run under way (merged with any job already waiting).
  void submit(Job job) {
    std::lock_guard lock(mutex_);
    if (waiting_) {
      waiting_->merge(std::move(job));
    } else {
      waiting_ = std::move(job);
    }
    if (busy_) return;  // the running thread takes it when its run ends
    busy_ = true;
    // The last thread has left its loop (busy was clear); it only has to be joined,
    // before the next starts: its end callback must not overlap the next run.
    if (thread_.joinable()) thread_.join();
    thread_ = std::jthread([this](std::stop_token stop) { loop(stop); });
  }

  // A run going on or a job waiting for one.
  bool busy() const {
    std::lock_guard lock(mutex_);
    return busy_;
  }
  bool waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_.has_value();
  }

  // The program is closing: the run under way stops between two commands. Does not wait.
  void requestStop() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) thread_.request_stop();
  }

  // The oldest result not taken yet; nullopt when none.
  std::optional<Result> takeResult() {
    std::lock_guard lock(mutex_);
    if (results_.empty()) return std::nullopt;
    Result result = std::move(results_.front());
    results_.pop_front();
    return result;
  }

  // Waits until no run is going on and none waits (tools and tests), then takes the
  // newest result and drops older ones; nullopt when none ended since the last take.
  std::optional<Result> wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !busy_; });
    if (results_.empty()) return std::nullopt;
    Result result = std::move(results_.back());
    results_.clear();
    return result;
  }

 private:
  void loop(std::stop_token stop) {
    for (;;) {
      Job job;
      {
        std::lock_guard lock(mutex_);
        if (!waiting_ || stop.stop_requested()) {
          busy_ = false;
          idle_.notify_all();
          return;
        }
        job = std::move(*waiting_);
        waiting_.reset();
      }
      Result result = run_(job, stop);
      bool more = false;
      {
        std::lock_guard lock(mutex_);
        results_.push_back(result);
        more = waiting_.has_value() && !stop.stop_requested();
        // Idle before the page hears of the end: a page that answers at once may start anew.
        if (!more) {
          busy_ = false;
          idle_.notify_all();
        }
      }
      if (finished_) finished_(result);
      if (!more) return;
    }
  }

  Run run_;
  Finished finished_;
  mutable std::mutex mutex_;
  std::condition_variable_any idle_;
  bool busy_ = false;           // guarded by mutex_
  std::optional<Job> waiting_;  // guarded by mutex_
  std::deque<Result> results_;  // guarded by mutex_
  std::jthread thread_;
};

}  // namespace qel::device
