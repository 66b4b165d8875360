/*
 * Watches the udev netlink socket, filtered to hidraw, on a background thread that also polls a
 * wake signal. start() creates the udev objects and launches run(), which turns each add or remove
 * event with a device node into its callback. stop() raises the signal, joins the thread and
 * releases the udev objects.
 */
#include "device/udev_monitor.h"

#include <libudev.h>
#include <poll.h>

#include <cerrno>
#include <cstring>

#include "platform/debug_log.h"

namespace qel::hid {

void UdevMonitor::UdevDeleter::operator()(udev* context) const { udev_unref(context); }
void UdevMonitor::MonitorDeleter::operator()(udev_monitor* monitor) const { udev_monitor_unref(monitor); }

UdevMonitor::UdevMonitor(HotplugCallbacks callbacks) : callbacks_(std::move(callbacks)) {}

UdevMonitor::~UdevMonitor() { stop(); }

bool UdevMonitor::start(std::string* error) {
  // A second start while the thread runs does nothing and reports success.
  if (thread_.joinable()) return true;
  auto fail = [&](const std::string& why) {
    debugLog("udev monitor: " + why);
    if (error) *error = why;
    monitor_.reset();
    udev_.reset();
    return false;
  };
  udev_.reset(udev_new());
  if (!udev_) return fail("udev_new failed");
  monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), "udev"));
  if (!monitor_) return fail("cannot open the udev netlink socket");
  if (udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor_.get()) < 0) {
    return fail("cannot receive hidraw events");
  }
  stop_ = std::make_unique<WakeSignal>();
  thread_ = std::thread([this] { run(); });
  return true;
}

void UdevMonitor::stop() {
  if (!thread_.joinable()) return;
  stop_->raise();
  thread_.join();
  monitor_.reset();
  udev_.reset();
}

void UdevMonitor::run() {
  const int fd = udev_monitor_get_fd(monitor_.get());
  for (;;) {
    pollfd fds[2] = {{stop_->fd(), POLLIN, 0}, {fd, POLLIN, 0}};
    // An interrupted poll is retried by the loop; any other poll error ends the thread, and a
    // later stop() still joins it.
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
      debugLog(std::string("udev monitor: poll failed: ") + std::strerror(errno));
      return;
    }
    // The stop signal is checked before the udev event, so once it is seen no further event is
    // delivered, though a callback already running finishes first.
    if (fds[0].revents & POLLIN) return;
    if (!(fds[1].revents & POLLIN)) continue;
    std::unique_ptr<udev_device, decltype(&udev_device_unref)> device(udev_monitor_receive_device(monitor_.get()),
                                                                      &udev_device_unref);
    if (!device) continue;
    const char* action = udev_device_get_action(device.get());
    const char* node = udev_device_get_devnode(device.get());
    if (!action || !node) continue;
    if (std::strcmp(action, "add") == 0 && callbacks_.arrived) callbacks_.arrived(node);
    if (std::strcmp(action, "remove") == 0 && callbacks_.removed) callbacks_.removed(node);
  }
}

}  // namespace qel::hid
