/*
 * Provides an in-process HID backend whose devices are DeviceMemory objects. addDevice registers a
 * device with an input collection and a command collection, both sharing one DeviceMemory, and
 * enumerate, owns and open see only devices still marked present. Handles pass feature reports
 * straight to the memory. Their read blocks on a condition variable until pushInput queues a
 * report or the device or handle goes away. All mutable state lives in one Shared object held by
 * shared_ptr, so open handles keep it alive after the backend is destroyed.
 */
#include "sim/memory_backend.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "platform/text.h"

namespace qel::sim {

struct MemoryBackend::Shared {
  struct Plugged {
    std::string instance;
    Device device;
    bool present = true;
    std::deque<std::vector<std::uint8_t>> inputs;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::shared_ptr<Plugged>> devices;

  // The caller must hold mutex. Absent devices are skipped, so an unplugged path can no longer be
  // found or opened.
  std::shared_ptr<Plugged> find(const std::string& path, bool* isInput) {
    for (const auto& plugged : devices) {
      if (!plugged->present) continue;
      if (plugged->device.input.path == path) {
        *isInput = true;
        return plugged;
      }
      if (plugged->device.command.path == path) {
        *isInput = false;
        return plugged;
      }
    }
    return nullptr;
  }
};

namespace {

std::string interfacePath(std::uint16_t vendorId, std::uint16_t productId, int collection,
                          const std::string& instance) {
  char text[96];
  // With vendor 0x1234, product 0x5678, collection 2 and instance abc, the path is
  // \\?\HID#VID_1234&PID_5678&MI_00&COL_02#abc.
  std::snprintf(text, sizeof text, "\\\\?\\HID#VID_%04X&PID_%04X&MI_00&COL_%02d#", vendorId, productId, collection);
  return text + instance;
}

class MemoryHandle final : public hid::Handle {
 public:
  MemoryHandle(std::shared_ptr<MemoryBackend::Shared> shared, std::shared_ptr<MemoryBackend::Shared::Plugged> plugged,
               hid::InterfaceInfo info)
      : shared_(std::move(shared)), plugged_(std::move(plugged)), info_(std::move(info)) {}
  ~MemoryHandle() override { close(); }

  const hid::InterfaceInfo& info() const override { return info_; }

  bool setFeature(std::span<const std::uint8_t> report) override {
    if (!usable()) return false;
    // The delay is slept without holding the shared mutex, so a slow device does not block other
    // devices' handles.
    std::this_thread::sleep_for(plugged_->device.memory->takeReplyDelay());
    const bool accepted = plugged_->device.memory->onSetFeature(report);
    // When the memory's unplug fault fires, the whole device is marked absent. Both of its handles
    // become unusable and any blocked reader wakes.
    if (plugged_->device.memory->unplugRequested()) unplugNow();
    return accepted;
  }

  int getFeature(std::span<std::uint8_t> buffer) override {
    if (!usable() || buffer.empty()) return -1;
    std::this_thread::sleep_for(plugged_->device.memory->takeReplyDelay());
    // buffer[0] carries the report id being asked for, and the reply is limited to the buffer's
    // size.
    const auto reply = plugged_->device.memory->onGetFeature(buffer[0], buffer.size());
    if (reply.empty()) return -1;
    std::copy(reply.begin(), reply.end(), buffer.begin());
    return static_cast<int>(reply.size());
  }

  int read(std::span<std::uint8_t> buffer) override {
    std::unique_lock lock(shared_->mutex);
    // This wakes on close, unplug or a queued report. Once closed or absent it returns -1 even if
    // reports are still queued, and a longer report is cut to the buffer.
    shared_->changed.wait(lock, [&] { return closed_ || !plugged_->present || !plugged_->inputs.empty(); });
    if (closed_ || !plugged_->present) return -1;
    auto report = std::move(plugged_->inputs.front());
    plugged_->inputs.pop_front();
    const auto n = std::min(report.size(), buffer.size());
    std::copy_n(report.begin(), n, buffer.begin());
    return static_cast<int>(n);
  }

  void close() override {
    {
      std::lock_guard lock(shared_->mutex);
      closed_ = true;
    }
    // Notifying after the flag is set lets a read blocked on this handle return -1.
    shared_->changed.notify_all();
  }

  bool isOpen() const override {
    std::lock_guard lock(shared_->mutex);
    return !closed_ && plugged_->present;
  }

 private:
  bool usable() const { return isOpen(); }
  void unplugNow() {
    {
      std::lock_guard lock(shared_->mutex);
      plugged_->present = false;
    }
    shared_->changed.notify_all();
  }

  std::shared_ptr<MemoryBackend::Shared> shared_;
  std::shared_ptr<MemoryBackend::Shared::Plugged> plugged_;
  hid::InterfaceInfo info_;
  bool closed_ = false;  // guarded by shared_->mutex
};

}  // namespace

MemoryBackend::MemoryBackend() : shared_(std::make_shared<Shared>()) {}

MemoryBackend::~MemoryBackend() {
  {
    std::lock_guard lock(shared_->mutex);
    // Marking every device absent wakes blocked readers, whose handles still hold Shared.
    for (auto& plugged : shared_->devices) plugged->present = false;
  }
  shared_->changed.notify_all();
}

MemoryBackend::Device MemoryBackend::addDevice(DeviceKind kind, std::uint16_t vendorId, std::uint16_t productId,
                                               const std::string& product, const std::string& instance) {
  auto plugged = std::make_shared<Shared::Plugged>();
  plugged->instance = instance;
  auto& device = plugged->device;
  device.memory = std::make_shared<DeviceMemory>(kind);
  const auto makeInfo = [&](std::uint16_t usagePage, int collection) {
    hid::InterfaceInfo info;
    info.path = interfacePath(vendorId, productId, collection, instance);
    info.vendorId = vendorId;
    info.productId = productId;
    info.product = toUtf16(product);
    info.usagePage = usagePage;
    info.usage = 1;
    info.inputReportLength = 64;
    // 41 matches DeviceMemory::kReportSize.
    info.featureReportLength = 41;
    return info;
  };
  device.input = makeInfo(0xFF00, 1);
  device.command = makeInfo(0xFF01, 2);
  std::lock_guard lock(shared_->mutex);
  shared_->devices.push_back(plugged);
  // The returned Device shares its DeviceMemory with the backend's copy.
  return device;
}

void MemoryBackend::unplug(const std::string& instance) {
  {
    std::lock_guard lock(shared_->mutex);
    for (auto& plugged : shared_->devices) {
      // Devices are never removed from the list, only marked absent, and every device with this
      // instance is affected.
      if (plugged->instance == instance) plugged->present = false;
    }
  }
  shared_->changed.notify_all();
}

void MemoryBackend::pushInput(const std::string& instance, std::vector<std::uint8_t> report) {
  {
    std::lock_guard lock(shared_->mutex);
    for (auto& plugged : shared_->devices) {
      // The report is copied to each present device with this instance, and nothing is queued for
      // an absent one.
      if (plugged->instance == instance && plugged->present) plugged->inputs.push_back(report);
    }
  }
  shared_->changed.notify_all();
}

std::vector<hid::InterfaceInfo> MemoryBackend::enumerate() {
  std::lock_guard lock(shared_->mutex);
  std::vector<hid::InterfaceInfo> list;
  for (const auto& plugged : shared_->devices) {
    if (!plugged->present) continue;
    list.push_back(plugged->device.input);
    list.push_back(plugged->device.command);
  }
  return list;
}

bool MemoryBackend::owns(const std::string& path) const {
  std::lock_guard lock(shared_->mutex);
  bool isInput = false;
  return shared_->find(path, &isInput) != nullptr;
}

std::unique_ptr<hid::Handle> MemoryBackend::open(const std::string& path, hid::Access) {
  std::shared_ptr<Shared::Plugged> plugged;
  bool isInput = false;
  {
    std::lock_guard lock(shared_->mutex);
    plugged = shared_->find(path, &isInput);
  }
  if (!plugged) return nullptr;
  // The handle is built outside the lock, and the access mode is not used.
  return std::make_unique<MemoryHandle>(shared_, plugged, isInput ? plugged->device.input : plugged->device.command);
}

}  // namespace qel::sim
