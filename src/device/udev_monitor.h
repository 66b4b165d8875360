#pragma once
// Follows hidraw nodes through udev: "add" is an arrival, "remove" a removal,
// each delivered with the node path as hidapi names the interface ("/dev/hidrawN").

#include <memory>
#include <string>
#include <thread>

#include "device/hid.h"
#include "device/unique_fd.h"

struct udev;
struct udev_monitor;

namespace qel::hid {

class UdevMonitor {
 public:
  // The callbacks run on the monitor's own thread.
  explicit UdevMonitor(HotplugCallbacks callbacks);
  ~UdevMonitor();
  UdevMonitor(const UdevMonitor&) = delete;
  UdevMonitor& operator=(const UdevMonitor&) = delete;

  bool start(std::string* error = nullptr);
  // Waits for a callback in progress; a callback must not call it.
  void stop();

 private:
  struct UdevDeleter {
    void operator()(udev* context) const;
  };
  struct MonitorDeleter {
    void operator()(udev_monitor* monitor) const;
  };
  void run();

  HotplugCallbacks callbacks_;
  std::unique_ptr<udev, UdevDeleter> udev_;
  std::unique_ptr<udev_monitor, MonitorDeleter> monitor_;
  std::unique_ptr<WakeSignal> stop_;
  std::thread thread_;
};

}  // namespace qel::hid
