#pragma once
// The presence scans, on a thread of their own. Listing the interfaces waits for
// every bus device's attributes, and a device that never answers costs the whole
// reply deadline: the window must not wait for that. The worker keeps its own copy
// of the catalogue's entries and scans that copy; each result carries the entries
// as the scan left them and the listing it worked from, posted to the window as
// msg::kDiscoveryResult. The window's entries change only where it takes a result
// (UI thread).
//
// Requests run in the order given, so results arrive in that order too: a removal
// asked for after an arrival is always scanned, and shown, after it. A request like
// one that waits (a full scan, or the same change of the same path) is dropped: the
// waiting one runs after the event anyway and looks at what is plugged then. An
// arrival never stands in for a removal, though: only the removal's scan looks at
// the entries that are present.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "device/hid.h"
#include "knowledge/device_entry.h"
#include "messaging/message_hub.h"

namespace qel::shell {

struct DiscoveryRequest {
  enum class Kind { Full, Arrival, Removal };
  Kind kind = Kind::Full;
  std::string path;  // the interface that came or went; empty for a full scan
  // The unit the user chose for each entry (empty: none), taken into the worker's
  // entries before the scan.
  std::vector<std::string> preferredUnits;
};

struct DiscoveryResult {
  DiscoveryRequest request;
  // An arrival made an entry present, or a removal marked one lost: the selection
  // has to settle.
  bool changed = false;
  // Every entry as the scan left it (presence, path, handles, input capabilities).
  std::vector<DeviceEntry> entries;
  // The listing the scan worked from: what is plugged in now, for the device list.
  std::vector<hid::InterfaceInfo> interfaces;
};

class DiscoveryWorker {
 public:
  // The system and the hub must outlive the worker. entries: the catalogue as loaded.
  DiscoveryWorker(hid::System& system, std::vector<DeviceEntry> entries, MessageHub& hub, WindowId window);
  // A scan under way ends first (a listing cannot be cut short); requests still
  // waiting are given up.
  ~DiscoveryWorker();
  DiscoveryWorker(const DiscoveryWorker&) = delete;
  DiscoveryWorker& operator=(const DiscoveryWorker&) = delete;

  // False when a request like it waits already: no result of its own will come (the
  // waiting one takes its unit choices).
  bool submit(DiscoveryRequest request);

 private:
  void loop(std::stop_token stop);
  DiscoveryResult scan(const DiscoveryRequest& request);

  hid::System& system_;
  std::vector<DeviceEntry> entries_;  // the worker thread's own
  MessageHub& hub_;
  const WindowId window_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<DiscoveryRequest> waiting_;  // guarded by mutex_
  std::jthread thread_;                   // last: its loop uses the members above
};

}  // namespace qel::shell
