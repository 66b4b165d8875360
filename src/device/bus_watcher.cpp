#include "device/bus_watcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "device/hid_bus.h"
#include "platform/debug_log.h"

namespace qel::hid {
namespace {
// The watcher whose thread this is, so that stop() from a callback does not join itself.
thread_local const BusWatcher* runningWatcher = nullptr;
}  // namespace

BusWatcher::BusWatcher(std::filesystem::path folder, HotplugCallbacks callbacks)
    : folder_(std::move(folder)), callbacks_(std::move(callbacks)) {}

BusWatcher::~BusWatcher() { stop(); }

bool BusWatcher::start(std::string* error) {
  if (thread_.joinable()) return true;
  auto fail = [&](const std::string& why) {
    debugLog("bus watcher: " + why);
    if (error) *error = why;
    inotify_.reset();
    return false;
  };
  std::error_code created;
  std::filesystem::create_directories(folder_, created);
  inotify_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!inotify_.valid()) return fail(std::string("inotify: ") + std::strerror(errno));
  constexpr auto kEvents =
      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  if (::inotify_add_watch(inotify_.get(), folder_.c_str(), kEvents) < 0) {
    return fail("cannot watch " + folder_.string() + ": " + std::strerror(errno));
  }
  // Watch first, then list: a socket created in between is seen either way.
  known_.clear();
  reconcile(false);
  stop_ = std::make_unique<WakeSignal>();
  thread_ = std::thread([this] { run(); });
  return true;
}

void BusWatcher::stop() {
  // From a callback: the loop ends once the callback returns; a later stop() or
  // the destructor joins it.
  if (runningWatcher == this) {
    stop_->raise();
    return;
  }
  if (!thread_.joinable()) return;
  stop_->raise();
  thread_.join();
  inotify_.reset();
}

void BusWatcher::run() {
  runningWatcher = this;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    pollfd fds[2] = {{stop_->fd(), POLLIN, 0}, {inotify_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
      debugLog("bus watcher: poll failed");
      return;
    }
    if (fds[0].revents & POLLIN) return;
    if (!(fds[1].revents & POLLIN)) continue;
    bool folderGone = false;
    for (;;) {
      const auto got = ::read(inotify_.get(), buffer, sizeof buffer);
      if (got <= 0) break;
      for (char* p = buffer; p < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) folderGone = true;
        p += sizeof(inotify_event) + event->len;
      }
    }
    // Whatever the events say (even after a queue overflow), the folder is the truth.
    reconcile(true);
    if (folderGone) {
      debugLog("bus watcher: " + folder_.string() + " was removed or moved; no longer watching it");
      return;
    }
  }
}

void BusWatcher::reconcile(bool report) {
  std::map<std::string, ino_t> present;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    auto name = entry.path().filename().string();
    struct stat info {};
    if (parseBusSocketName(name) && ::lstat(entry.path().c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
      present.emplace(std::move(name), info.st_ino);
    }
  }
  const auto before = std::exchange(known_, present);
  if (!report) return;
  // A name whose inode changed was replaced: the old device left, a new one came.
  for (const auto& [name, inode] : before) {
    const auto now = present.find(name);
    if ((now == present.end() || now->second != inode) && callbacks_.removed)
      callbacks_.removed(busInterfacePath(name));
  }
  for (const auto& [name, inode] : present) {
    const auto was = before.find(name);
    if ((was == before.end() || was->second != inode) && callbacks_.arrived) {
      callbacks_.arrived(busInterfacePath(name));
    }
  }
}

}  // namespace qel::hid
