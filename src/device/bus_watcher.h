#pragma once
// Follows the bus folder with inotify: a HID socket file that appears is an
// arrival, one that disappears (or is replaced) a removal, both delivered by
// interface path ("\\?\HID#...") through the same callbacks as udev's.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "device/hid.h"
#include "device/unique_fd.h"

namespace qel::hid {

class BusWatcher {
 public:
  // The callbacks run on the watcher's own thread.
  BusWatcher(std::filesystem::path folder, HotplugCallbacks callbacks);
  ~BusWatcher();
  BusWatcher(const BusWatcher&) = delete;
  BusWatcher& operator=(const BusWatcher&) = delete;

  // Sockets already present count as known, not as arrivals. Creates the folder
  // when it is missing.
  bool start(std::string* error = nullptr);
  // Waits for a callback in progress. A callback may call it too, but must not
  // destroy the watcher.
  void stop();

 private:
  void run();
  // Compares the folder with what is known and reports the differences.
  void reconcile(bool report);

  std::filesystem::path folder_;
  HotplugCallbacks callbacks_;
  UniqueFd inotify_;
  std::unique_ptr<WakeSignal> stop_;
  std::thread thread_;
  std::map<std::string, ino_t> known_;  // socket file name -> inode; only the watcher thread touches it once started
};

}  // namespace qel::hid
