// qelctl devices on a bus that also holds many sockets that never answer: the real
// devices are still found, and each silent socket is asked for its attributes once
// per scan, not once per catalogue entry.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "support/qelctl_process.h"
#include "support/temp_dir.h"
#include "support/vdev_process.h"

namespace qel {
namespace {

// Listening sockets that take every connection and never reply to anything, with a
// count of the connections each one took.
class SilentSockets {
 public:
  SilentSockets(const std::filesystem::path& folder, const std::vector<std::string>& names) {
    if (::pipe(stop_) != 0) return;
    for (const auto& name : names) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = (folder / name).string();
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ADD_FAILURE() << "cannot listen on " << path << ": " << std::strerror(errno);
        ::close(fd);
        continue;
      }
      listeners_[fd] = name;
    }
    thread_ = std::thread([this] { serve(); });
  }
  ~SilentSockets() {
    if (thread_.joinable()) {
      (void)::write(stop_[1], "x", 1);
      thread_.join();
    }
    for (const auto& [fd, name] : listeners_) ::close(fd);
    for (const int fd : connections_) ::close(fd);
    ::close(stop_[0]);
    ::close(stop_[1]);
  }

  std::map<std::string, int> connectionCounts() const {
    std::lock_guard lock(mutex_);
    std::map<std::string, int> counts;
    for (const auto& [fd, name] : listeners_) counts[name] = counts_.contains(name) ? counts_.at(name) : 0;
    return counts;
  }

 private:
  void serve() {
    while (true) {
      std::vector<pollfd> fds{{stop_[0], POLLIN, 0}};
      for (const auto& [fd, name] : listeners_) fds.push_back({fd, POLLIN, 0});
      for (const int fd : connections_) fds.push_back({fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) return;
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        if (const auto listener = listeners_.find(fds[i].fd); listener != listeners_.end()) {
          const int connection = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
          if (connection < 0) continue;
          connections_.push_back(connection);
          std::lock_guard lock(mutex_);
          ++counts_[listener->second];
          continue;
        }
        // A request is read and ignored; a closed connection is let go.
        char buffer[256];
        if (::read(fds[i].fd, buffer, sizeof buffer) <= 0) {
          ::close(fds[i].fd);
          std::erase(connections_, fds[i].fd);
        }
      }
    }
  }

  int stop_[2] = {-1, -1};
  std::map<int, std::string> listeners_;
  std::vector<int> connections_;  // only the serving thread touches them while it runs
  mutable std::mutex mutex_;
  std::map<std::string, int> counts_;
  std::thread thread_;
};

TEST(QelctlDiscovery, SilentSocketsAreProbedOncePerScanAndTheDevicesAreFound) {
  test::TempDir bus;
  test::VdevProcess keyboard{{"--bus", bus.path().string(), "--kind", "keyboard", "--instance", "kbreal"}};
  test::VdevProcess mouse{{"--bus", bus.path().string(), "--kind", "mouse", "--instance", "msreal"}};
  ASSERT_TRUE(test::waitForSockets(bus.path(), "kbreal", 2));
  ASSERT_TRUE(test::waitForSockets(bus.path(), "msreal", 2));

  // Half of them claim the keyboard's own ids, the worst case for discovery.
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) {
    const char* ids = i % 2 ? "VID_3151&PID_4015" : "VID_1234&PID_0042";
    names.push_back(std::string("HID#") + ids + "&MI_00&COL_01#silent" + std::to_string(i) + ".sock");
  }
  SilentSockets silent(bus.path(), names);

  const auto run =
      test::runQelctl("--root " + test::sourceDir().string() + " --bus " + bus.path().string() + " devices --json");
  ASSERT_EQ(run.status, 0) << run.out;
  const auto out = nlohmann::json::parse(run.out);
  std::map<int, bool> present;
  for (const auto& device : out["devices"]) present[device["Pid"].get<int>()] = device["present"].get<bool>();
  EXPECT_TRUE(present[0x4015]) << run.out;
  EXPECT_TRUE(present[0x5023]) << run.out;

  for (const auto& [name, count] : silent.connectionCounts()) EXPECT_EQ(count, 1) << name;
}

}  // namespace
}  // namespace qel
