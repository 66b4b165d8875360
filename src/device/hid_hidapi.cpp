/*
 * Implements the hidraw backend on top of hidapi. enumerate() copies every interface hidapi
 * reports and fills in its report lengths from the node's sysfs report descriptor. open() looks
 * the path up in a fresh enumeration before opening it. Library-wide hidapi calls are serialized
 * by one process-wide mutex. Each opened device gets a HidapiHandle whose own mutex and waiting
 * counter let feature requests and close() cut in between the reader's 50 ms wait slices, while
 * Access::None skips the device and returns a ProbeHandle holding only the enumerated description.
 */
#include "device/hid_hidapi.h"

#include <hidapi/hidapi.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "device/hid_report_descriptor.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace qel::hid {
namespace {

// hidapi keeps its last error in globals: its library-wide calls go one at a time.
std::mutex& libraryMutex() {
  // A function-local static: it is built once on first use and shared by every backend instance.
  static std::mutex mutex;
  return mutex;
}

// How long one wait for an input report lasts before the reader checks for close().
constexpr int kReadSliceMs = 50;

// wchar_t is UTF-32 here.
std::u16string fromWide(const wchar_t* text) {
  std::u16string out;
  // A null pointer yields an empty string.
  for (; text && *text; ++text) {
    auto c = static_cast<char32_t>(*text);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    // Values above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving high
    // 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string errorText(hid_device* device) { return toUtf8(fromWide(hid_error(device))); }

// A handle for Access::None: it describes the interface and does no I/O.
class ProbeHandle : public Handle {
 public:
  explicit ProbeHandle(InterfaceInfo info) : info_(std::move(info)) {}
  const InterfaceInfo& info() const override { return info_; }
  bool setFeature(std::span<const std::uint8_t>) override { return false; }
  int getFeature(std::span<std::uint8_t>) override { return -1; }
  int read(std::span<std::uint8_t>) override { return -1; }
  // Only marks the handle closed; the I/O methods above fail whether it is open or not.
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }

 private:
  InterfaceInfo info_;
  std::atomic<bool> open_{true};
};

// Every call on the hid_device is made under deviceMutex_ (hidapi keeps per-device
// error state). A read waits in short slices and lets other calls go first, so a
// feature report never waits behind a long read and close() never frees the
// device under a read in progress.
class HidapiHandle : public Handle {
 public:
  // device_ owns the hid_device, and hid_close frees it when the pointer is reset or destroyed.
  HidapiHandle(InterfaceInfo info, hid_device* device) : info_(std::move(info)), device_(device, &hid_close) {}
  ~HidapiHandle() override { close(); }

  const InterfaceInfo& info() const override { return info_; }

  bool setFeature(std::span<const std::uint8_t> report) override {
    // The lock is taken before device_ is checked, so close() cannot free the device between the
    // check and the call.
    auto lock = lockForCall();
    if (!device_ || report.empty()) return false;
    const int sent = hid_send_feature_report(device_.get(), report.data(), report.size());
    if (sent < 0) debugLog("hidapi: set feature on " + info_.path + " failed: " + errorText(device_.get()));
    // A short send counts as failure; a 41-byte report is reported sent only when hidapi returns
    // 41.
    return sent == static_cast<int>(report.size());
  }

  int getFeature(std::span<std::uint8_t> buffer) override {
    auto lock = lockForCall();
    if (!device_ || buffer.empty()) return -1;
    const int got = hid_get_feature_report(device_.get(), buffer.data(), buffer.size());
    if (got < 0) debugLog("hidapi: get feature on " + info_.path + " failed: " + errorText(device_.get()));
    // Every negative hidapi result becomes -1.
    return got < 0 ? -1 : got;
  }

  int read(std::span<std::uint8_t> buffer) override {
    for (;;) {
      std::unique_lock lock(deviceMutex_);
      // The reader goes ahead only when no other call is queued, or when the device is gone. While
      // it waits, the mutex is released so the queued call can run.
      othersDone_.wait(lock, [this] { return waiting_ == 0 || !device_; });
      if (!device_) return -1;
      // A return of 0 means the slice timed out with no report. The loop then ends its iteration,
      // which releases the lock and gives queued calls a turn before the next slice.
      const int got = hid_read_timeout(device_.get(), buffer.data(), buffer.size(), kReadSliceMs);
      if (got < 0) {
        debugLog("hidapi: read on " + info_.path + " failed: " + errorText(device_.get()));
        return -1;
      }
      if (got > 0) return got;
    }
  }

  void close() override {
    auto lock = lockForCall();
    if (!device_) return;
    // Done under the lock, so hid_close never runs while a reader is inside hid_read_timeout.
    device_.reset();
    // Wakes readers blocked in read() so they see the null device and return -1.
    othersDone_.notify_all();
  }

  bool isOpen() const override {
    std::lock_guard lock(deviceMutex_);
    return device_ != nullptr;
  }

 private:
  // Announces the call so that a reader steps aside at the end of its slice.
  std::unique_lock<std::mutex> lockForCall() {
    // The count rises before the lock is requested, so a reader that finishes its slice sees a
    // caller waiting and steps aside.
    ++waiting_;
    std::unique_lock lock(deviceMutex_);
    --waiting_;
    // Once this caller holds the lock, a reader waiting for the count to drop can recheck after
    // the lock is released.
    othersDone_.notify_all();
    return lock;
  }

  InterfaceInfo info_;
  mutable std::mutex deviceMutex_;
  std::condition_variable othersDone_;
  // Atomic because it is changed outside deviceMutex_.
  std::atomic<int> waiting_{0};
  std::unique_ptr<hid_device, decltype(&hid_close)> device_;
};

}  // namespace

HidapiBackend::HidapiBackend(std::filesystem::path sysfsRoot) : sysfsRoot_(std::move(sysfsRoot)) {
  std::lock_guard lock(libraryMutex());
  // A failed hid_init is only logged; the backend is still constructed.
  if (hid_init() != 0) debugLog("hidapi: hid_init failed: " + errorText(nullptr));
}

void HidapiBackend::fillReportLengths(InterfaceInfo& info) const {
  // For "/dev/hidraw3" the node is "hidraw3", and the descriptor is read from
  // sysfsRoot_/hidraw3/device/report_descriptor.
  const auto node = std::filesystem::path(info.path).filename();
  const auto descriptor = readFile(sysfsRoot_ / node / "device" / "report_descriptor", 4096);
  if (descriptor) {
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(descriptor->data()), descriptor->size());
    for (const auto& collection : parseReportDescriptor(bytes)) {
      // The first collection whose usage page and usage match the enumerated entry supplies the
      // lengths, so each collection of a multi-collection node gets its own.
      if (collection.usagePage == info.usagePage && collection.usage == info.usage) {
        info.inputReportLength = collection.inputReportLength;
        info.featureReportLength = collection.featureReportLength;
        return;
      }
    }
  }
  // Reached when the descriptor cannot be read or no collection matches.
  debugLog("hidapi: no report lengths for " + info.path + "; assuming 64/41");
  info.inputReportLength = kDefaultInputReportLength;
  info.featureReportLength = kDefaultFeatureReportLength;
}

std::vector<InterfaceInfo> HidapiBackend::enumerate() {
  std::vector<InterfaceInfo> found;
  {
    std::lock_guard lock(libraryMutex());
    // Zero vendor and product ids ask hidapi for every device.
    hid_device_info* list = hid_enumerate(0, 0);
    for (const auto* item = list; item; item = item->next) {
      InterfaceInfo info;
      // A missing path becomes an empty string.
      info.path = item->path ? item->path : "";
      info.vendorId = item->vendor_id;
      info.productId = item->product_id;
      info.product = fromWide(item->product_string);
      info.usagePage = item->usage_page;
      info.usage = item->usage;
      found.push_back(std::move(info));
    }
    // Safe to free here because each entry's strings were already copied into the InterfaceInfo.
    hid_free_enumeration(list);
  }
  // Runs outside the library lock, since it reads sysfs and makes no hidapi call.
  for (auto& info : found) fillReportLengths(info);
  return found;
}

bool HidapiBackend::owns(const std::string& path) const { return path.starts_with("/dev/"); }

std::unique_ptr<Handle> HidapiBackend::open(const std::string& path, Access access) {
  std::optional<InterfaceInfo> info;
  // The interface is looked up by enumerating again on every open; the first entry with the path
  // wins, which for a multi-collection node is its first collection.
  for (auto& candidate : enumerate()) {
    if (candidate.path == path) {
      info = std::move(candidate);
      break;
    }
  }
  if (!info) {
    debugLog("hidapi: no interface at " + path);
    return nullptr;
  }
  // Returns before hid_open_path, so probing needs no permission on the node.
  if (access == Access::None) return std::make_unique<ProbeHandle>(std::move(*info));
  std::lock_guard lock(libraryMutex());
  hid_device* device = hid_open_path(path.c_str());
  if (!device) {
    debugLog("hidapi: cannot open " + path + ": " + errorText(nullptr) + " (is the udev rule installed?)");
    return nullptr;
  }
  return std::make_unique<HidapiHandle>(std::move(*info), device);
}

}  // namespace qel::hid
