#pragma once
// The HID layer: enumerate interfaces, open them, exchange reports.
// Two backends stand behind it: hidapi (hidraw) for real devices and the virtual
// device bus; `hid::System` routes each path to the backend that owns it.
//
// Byte contract: every report buffer starts with the report id (byte 0).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qel::hid {

struct InterfaceInfo {
  std::string path;  // as the platform names it; bus paths are "\\?\HID#VID_..."
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::u16string product;  // product string, UTF-16 as the platform reports it
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  std::uint16_t inputReportLength = 0;
  std::uint16_t featureReportLength = 0;
};

enum class Access { None, Read, Write };

// An open interface. Every call may come from any thread; close() from another
// thread makes a pending read() return failure, and every later call fail.
class Handle {
 public:
  virtual ~Handle() = default;
  virtual const InterfaceInfo& info() const = 0;
  // Sends a feature report (report id first). True when the device accepted it.
  virtual bool setFeature(std::span<const std::uint8_t> report) = 0;
  // Reads a feature report: buffer[0] holds the wanted report id on entry.
  // Returns the number of bytes stored (report id included), or -1 on failure.
  virtual int getFeature(std::span<std::uint8_t> buffer) = 0;
  // Blocks until an input report arrives (report id first). Returns its length,
  // or -1 when the handle was closed, the device went away or the call failed.
  virtual int read(std::span<std::uint8_t> buffer) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
};

// A source of interfaces: hidapi or the virtual bus.
class Backend {
 public:
  virtual ~Backend() = default;
  // One entry per top-level collection. On hidraw one node is one USB interface,
  // so a path may appear once per collection it holds; a handle opened on it
  // serves them all.
  virtual std::vector<InterfaceInfo> enumerate() = 0;
  virtual bool owns(const std::string& path) const = 0;
  virtual std::unique_ptr<Handle> open(const std::string& path, Access access) = 0;
};

// Arrival and removal of interfaces, by interface path, from udev ("/dev/hidrawN",
// which carries no ids) or the bus watcher ("\\?\HID#VID_vvvv&PID_pppp..."). They
// run on the notifier's own thread.
struct HotplugCallbacks {
  std::function<void(const std::string& path)> arrived;
  std::function<void(const std::string& path)> removed;
};

// All backends together, in a fixed order (real devices first).
class System {
 public:
  void addBackend(std::shared_ptr<Backend> backend);
  std::vector<InterfaceInfo> enumerate();
  std::unique_ptr<Handle> open(const std::string& path, Access access);

 private:
  std::vector<std::shared_ptr<Backend>> backends_;
};

}  // namespace qel::hid
