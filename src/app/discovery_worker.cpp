/*
 * Runs presence scans on a std::jthread. submit queues a request unless an equal one waits
 * already, meaning the same kind and a path equal ignoring ASCII case. loop takes the requests in
 * order, and scan works on the worker's own copy of the entries. Each result is posted to the
 * window as a shared const DiscoveryResult. scan lists the interfaces once and hands the finder a
 * System that only replays that listing.
 */
#include "app/discovery_worker.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/shell_hotplug.h"
#include "device/find_dev.h"
#include "messaging/messages.h"
#include "platform/debug_log.h"
#include "platform/text.h"

namespace qel::shell {
namespace {

// Serves one listing to the scan and opens through the real system: the scan's many
// walks then cost one listing, and the result holds the very listing they used.
class ListedBackend final : public hid::Backend {
 public:
  ListedBackend(hid::System& system, const std::vector<hid::InterfaceInfo>& listing)
      : system_(system), listing_(listing) {}
  // Returns the same captured listing on every call, so the finder's repeated walks all see one
  // snapshot.
  std::vector<hid::InterfaceInfo> enumerate() override { return listing_; }
  bool owns(const std::string&) const override { return true; }
  std::unique_ptr<hid::Handle> open(const std::string& path, hid::Access access) override {
    return system_.open(path, access);
  }

 private:
  hid::System& system_;
  // Refers to the result's interfaces inside scan, so it is valid only while that scan runs.
  const std::vector<hid::InterfaceInfo>& listing_;
};

const char* kindName(DiscoveryRequest::Kind kind) {
  switch (kind) {
    case DiscoveryRequest::Kind::Arrival:
      return "arrival";
    case DiscoveryRequest::Kind::Removal:
      return "removal";
    default:
      return "full scan";
  }
}

}  // namespace

DiscoveryWorker::DiscoveryWorker(hid::System& system, std::vector<DeviceEntry> entries, MessageHub& hub,
                                 WindowId window)
    : system_(system), entries_(std::move(entries)), hub_(hub), window_(window), thread_([this](std::stop_token stop) {
        loop(stop);
      }) {}

DiscoveryWorker::~DiscoveryWorker() {
  // Stopping wakes the wait in loop and also keeps a scan that finishes now from being posted;
  // join then waits for that scan.
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

bool DiscoveryWorker::submit(DiscoveryRequest request) {
  {
    std::lock_guard lock(mutex_);
    const auto same = [&](const DiscoveryRequest& waiting) {
      return waiting.kind == request.kind && equalsIgnoreCaseAscii(waiting.path, request.path);
    };
    if (const auto found = std::find_if(waiting_.begin(), waiting_.end(), same); found != waiting_.end()) {
      // A duplicate still hands over its unit choices, replacing the waiting request's, but
      // returns false because no extra result will come.
      found->preferredUnits = std::move(request.preferredUnits);
      return false;
    }
    waiting_.push_back(std::move(request));
  }
  wake_.notify_one();
  return true;
}

void DiscoveryWorker::loop(std::stop_token stop) {
  for (;;) {
    DiscoveryRequest request;
    {
      std::unique_lock lock(mutex_);
      // wait returns false once a stop is requested, which ends the loop even with requests still
      // queued.
      if (!wake_.wait(lock, stop, [this] { return !waiting_.empty(); })) return;
      request = std::move(waiting_.front());
      waiting_.pop_front();
    }
    auto result = std::make_shared<const DiscoveryResult>(scan(request));
    // A scan that finishes after the stop request is not posted.
    if (stop.stop_requested()) return;
    // A failed post is only logged, and the result is dropped.
    if (!hub_.post(window_, WindowMessage{msg::kDiscoveryResult, 0, 0, result})) {
      debugLog(std::string("discovery: the result of a ") + kindName(request.kind) + " found no window");
    }
  }
}

DiscoveryResult DiscoveryWorker::scan(const DiscoveryRequest& request) {
  DiscoveryResult result;
  result.request = request;
  result.interfaces = system_.enumerate();
  hid::System listed;
  listed.addBackend(std::make_shared<ListedBackend>(system_, result.interfaces));
  device::FindDev finder(listed);
  // Only indexes covered by both lists get a unit. With three entries and two units, the third
  // entry keeps the unit the previous scan left.
  for (std::size_t index = 0; index < entries_.size() && index < request.preferredUnits.size(); ++index)
    entries_[index].preferredUnit = request.preferredUnits[index];
  switch (request.kind) {
    case DiscoveryRequest::Kind::Full:
      finder.scanAll(entries_);
      break;
    case DiscoveryRequest::Kind::Arrival:
      result.changed = handleArrival(finder, entries_, request.path, {});
      break;
    case DiscoveryRequest::Kind::Removal:
      result.changed = handleRemoval(finder, entries_, request.path, {});
      break;
  }
  // The worker's copy keeps the scan's changes, so the next request starts from this state.
  result.entries = entries_;
  return result;
}

}  // namespace qel::shell
