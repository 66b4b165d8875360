#pragma once
// Shared pieces of the keyboard tests: a copy of the shipped K87 device folder and
// settings file in a temporary folder, a virtual keyboard behind the real device
// link, and a message hub that records what workers tell the main window.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "device/find_dev.h"
#include "knowledge/device_entry.h"
#include "messaging/message_hub.h"
#include "sim/memory_backend.h"
#include "support/temp_dir.h"

namespace qel::keyboard::test {

namespace fs = std::filesystem;

// The shipped K87 folder and Set.ini, copied so that tests may change them.
class KeyboardFolder {
 public:
  KeyboardFolder() {
    fs::copy(qel::test::sourceDir() / "res/KeyboardDock/K87", folder(), fs::copy_options::recursive);
    fs::copy_file(qel::test::sourceDir() / "res/Set.ini", settings());
  }

  fs::path folder() const { return dir_ / "K87"; }
  fs::path config(std::string_view name) const { return folder() / "Config" / std::string(name); }
  fs::path settings() const { return dir_ / "Set.ini"; }
  fs::path path(std::string_view relative) const { return dir_ / relative; }
  std::string read(std::string_view relative) const { return dir_.read(relative); }
  fs::path write(std::string_view relative, std::string_view content) const { return dir_.write(relative, content); }
  // Replaces a file of the device folder's "Config" folder.
  void writeConfig(std::string_view name, std::string_view content) const {
    dir_.write("K87/Config/" + std::string(name), content);
  }

 private:
  qel::test::TempDir dir_;
};

// A keyboard in device memory, found and opened through the real discovery, with the
// real device link pointed at it.
class VirtualKeyboard {
 public:
  explicit VirtualKeyboard(device::TransportTiming timing = device::TransportTiming::none())
      : backend_(std::make_shared<sim::MemoryBackend>()) {
    device_ = backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb1");
    system_.addBackend(backend_);
    entry_.devType = 2;
    entry_.pid = 0x4015;
    entry_.vids = {0x3151};
    entry_.devNames = {"QEL K87 Keyboard"};
    device::FindDev finder(system_);
    EXPECT_EQ(finder.scan(entry_), 1);
    link_ = std::make_unique<device::DeviceLink>(system_, std::move(timing));
    link_->linkState().deviceType = device::deviceTypeOf(device::DeviceKind::Keyboard);
    link_->linkState().setSelectedWriteHandle(entry_.writeHandle);
  }

  device::DeviceLink& link() { return *link_; }
  sim::DeviceMemory& memory() { return *device_.memory; }
  sim::MemoryBackend& backend() { return *backend_; }

  // Packets the device received that write something (read requests have bit 7 set).
  std::vector<std::string> writes() const {
    std::vector<std::string> out;
    for (const auto& packet : device_.memory->packetLog()) {
      if ((std::stoi(packet.substr(4, 2), nullptr, 16) & 0x80) == 0) out.push_back(packet);
    }
    return out;
  }

 private:
  std::shared_ptr<sim::MemoryBackend> backend_;
  sim::MemoryBackend::Device device_;
  hid::System system_;
  DeviceEntry entry_;
  std::unique_ptr<device::DeviceLink> link_;
};

// A logged packet's hex text up to its last data byte, without the sequence number
// (byte 3), for comparing streams.
inline std::string withoutSequence(const std::string& packet) {
  const auto length = static_cast<std::size_t>(std::stoi(packet.substr(14, 2), nullptr, 16));
  return packet.substr(0, 6) + packet.substr(8, 8 + 2 * length);
}

// Records posts, sends and timer calls from any thread; waits for a message with a deadline.
class RecordingHub final : public MessageHub {
 public:
  struct TimerCall {
    bool start;
    int id;
  };

  bool post(WindowId, WindowMessage message) override {
    record(std::move(message));
    return true;
  }
  std::optional<std::int64_t> send(WindowId, WindowMessage message) override {
    record(std::move(message));
    return 0;
  }
  bool startTimer(WindowId, int timerId, std::chrono::milliseconds) override {
    std::lock_guard lock(mutex_);
    timers_.push_back({true, timerId});
    changed_.notify_all();
    return true;
  }
  bool stopTimer(WindowId, int timerId) override {
    std::lock_guard lock(mutex_);
    timers_.push_back({false, timerId});
    return true;
  }

  std::vector<WindowMessage> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<TimerCall> timers() const {
    std::lock_guard lock(mutex_);
    return timers_;
  }
  // Messages with this id (and wParam, when given), in order.
  std::vector<WindowMessage> messages(int id, std::optional<std::int64_t> wParam = {}) const {
    std::vector<WindowMessage> out;
    for (auto& message : messages()) {
      if (message.id == id && (!wParam || message.wParam == *wParam)) out.push_back(message);
    }
    return out;
  }
  // Waits until count messages with the id and wParam have come; false at the deadline.
  bool waitFor(int id, std::int64_t wParam, std::size_t count = 1,
               std::chrono::seconds deadline = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] {
      std::size_t seen = 0;
      for (const auto& message : messages_) seen += message.id == id && message.wParam == wParam;
      return seen >= count;
    });
  }
  void clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
    timers_.clear();
  }

 private:
  void record(WindowMessage message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<WindowMessage> messages_;
  std::vector<TimerCall> timers_;
};

}  // namespace qel::keyboard::test
