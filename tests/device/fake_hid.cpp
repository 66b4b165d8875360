/*
 * Provides an in-memory HID backend for tests. FakeHid and every FakeHandle it opens share one
 * Core, guarded by a single mutex, that holds the interfaces by path, their enumeration order,
 * every set-feature report with the path it went to, and counters for opens, gets and
 * enumerations. A handle records writes, answers get-feature from queued replies, a silent zero
 * reply or a responder, and blocks in read until input is pushed, its interface is unplugged or it
 * is closed. Responders and the set hook run after the lock is released, so they may call back
 * into FakeHid.
 */
#include "device/fake_hid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/text.h"

namespace qel::test {

// Builds a path shaped like a Windows HID interface path: vendor and product as four upper-case
// hex digits and the collection as two decimal digits, then instance, so collection 1 gives
// COL_01.
std::string fakePath(std::uint16_t vendorId, std::uint16_t productId, int collection, std::string_view instance) {
  char text[64];
  std::snprintf(text, sizeof text, "\\\\?\\HID#VID_%04X&PID_%04X&MI_00&COL_%02d#", vendorId, productId, collection);
  return std::string(text) + std::string(instance);
}

// Fills an interface as the fake reports it: usage 1, 64-byte input reports and 41-byte feature
// reports, the size replyTo builds from eight header bytes, a length byte and 32 data bytes.
hid::InterfaceInfo fakeInterface(std::uint16_t vendorId, std::uint16_t productId, std::u16string product,
                                 std::uint16_t usagePage, int collection, std::string_view instance) {
  hid::InterfaceInfo info;
  info.path = fakePath(vendorId, productId, collection, instance);
  info.vendorId = vendorId;
  info.productId = productId;
  info.product = std::move(product);
  info.usagePage = usagePage;
  info.usage = 1;
  info.inputReportLength = 64;
  info.featureReportLength = 41;
  return info;
}

// Parses pairs of hex digits, skipping spaces between pairs; a space inside a pair, an odd last
// digit or a non-hex character fails the test and returns empty. The result is padded with zeros
// up to size, so hexBytes of 06 01 with size 4 gives 06 01 00 00, and longer text is not cut.
Bytes hexBytes(std::string_view hex, std::size_t size) {
  Bytes bytes;
  for (std::size_t i = 0; i < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    const int high = hexDigitValue(hex[i]);
    const int low = i + 1 < hex.size() ? hexDigitValue(hex[i + 1]) : -1;
    if (high < 0 || low < 0) {
      ADD_FAILURE() << "bad hex text: " << hex;
      return {};
    }
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    i += 2;
  }
  if (bytes.size() < size) bytes.resize(size, 0);
  return bytes;
}

std::string toHex(std::span<const std::uint8_t> bytes) { return toHexText(bytes, " "); }

// Builds a 41-byte feature reply: the request's first eight bytes echoed, byte 8 set to the data
// length, and at most 32 data bytes from position 9, zero after them.
Bytes replyTo(std::span<const std::uint8_t> request, std::span<const std::uint8_t> data) {
  Bytes reply(41, 0);
  std::copy_n(request.begin(), std::min<std::size_t>(8, request.size()), reply.begin());
  reply[8] = static_cast<std::uint8_t>(data.size());
  std::copy_n(data.begin(), std::min<std::size_t>(data.size(), 32), reply.begin() + 9);
  return reply;
}

struct FakeHid::Core {
  struct Interface {
    hid::InterfaceInfo info;
    // Cleared by unplug; the entry stays in the map so handles already open find it and fail.
    bool listed = true;
    // Cleared by refuseOpen, making open return nullptr.
    bool openable = true;
    // Answers each get-feature with zeros after echoing the first byte of the caller's buffer.
    bool silent = false;
    // Reports are still recorded, but setFeature returns false.
    bool refuseSets = false;
    // Taken first, one per get-feature, ahead of silent and the responder.
    std::deque<Bytes> replies;
    Responder responder;
    // The last set-feature report, handed to the responder.
    Bytes lastReport;
    std::deque<Bytes> input;
  };

  mutable std::mutex mutex;
  std::condition_variable inputArrived;
  // The map sorts by path, so this keeps the order interfaces were added for enumerate.
  std::vector<std::string> order;  // enumeration order
  std::map<std::string, Interface> interfaces;
  std::vector<Bytes> sent;
  std::vector<std::string> sentPaths;  // the interface of each report in sent
  std::size_t gets = 0;
  std::size_t enumerations = 0;
  std::size_t openHandles = 0;
  std::map<hid::Access, std::size_t> opens;
  // Called after each recorded set-feature with the number of reports sent so far.
  std::function<void(std::size_t)> setHook;

  Interface* find(const std::string& path) {
    const auto found = interfaces.find(path);
    return found == interfaces.end() ? nullptr : &found->second;
  }
};

namespace {

class FakeHandle final : public hid::Handle {
 public:
  FakeHandle(std::shared_ptr<FakeHid::Core> core, hid::InterfaceInfo info, hid::Access access)
      : core_(std::move(core)), info_(std::move(info)), access_(access) {}
  ~FakeHandle() override { close(); }

  const hid::InterfaceInfo& info() const override { return info_; }

  // Records the report and its path before checking refuseSets, so refused writes still show in
  // sent(). The hook is copied under the lock and run after it is released, so it can call FakeHid
  // members without blocking on the mutex.
  bool setFeature(std::span<const std::uint8_t> report) override {
    std::size_t count = 0;
    std::function<void(std::size_t)> hook;
    {
      std::lock_guard lock(core_->mutex);
      auto* device = usable();
      if (!device) return false;
      // Only handles opened with Access::Write may send feature reports.
      if (access_ != hid::Access::Write) {
        ADD_FAILURE() << "feature report on a handle not opened for writing: " << info_.path;
        return false;
      }
      core_->sent.emplace_back(report.begin(), report.end());
      core_->sentPaths.push_back(info_.path);
      device->lastReport.assign(report.begin(), report.end());
      count = core_->sent.size();
      hook = core_->setHook;
      if (device->refuseSets) return false;
    }
    if (hook) hook(count);
    return true;
  }

  // Answer order: a queued reply, then the silent zero reply, then the responder given the last
  // set report; with none of these the test fails. The reply is cut to the buffer size.
  int getFeature(std::span<std::uint8_t> buffer) override {
    std::optional<Bytes> reply;
    FakeHid::Responder responder;
    Bytes last;
    {
      std::lock_guard lock(core_->mutex);
      auto* device = usable();
      if (!device) return -1;
      if (access_ != hid::Access::Write) {
        ADD_FAILURE() << "get-feature on a handle not opened for writing: " << info_.path;
        return -1;
      }
      ++core_->gets;
      if (!device->replies.empty()) {
        reply = std::move(device->replies.front());
        device->replies.pop_front();
      } else if (device->silent) {
        reply = Bytes(41, 0);
        reply->at(0) = buffer[0];
      } else if (device->responder) {
        responder = device->responder;
        last = device->lastReport;
      } else {
        ADD_FAILURE() << "unexpected get-feature on " << info_.path << " after " << toHex(device->lastReport);
        return -1;
      }
    }
    // The responder runs outside the lock; if it returns no reply the call returns -1.
    if (responder) reply = responder(last);
    if (!reply) return -1;
    const std::size_t count = std::min(reply->size(), buffer.size());
    std::copy_n(reply->begin(), count, buffer.begin());
    return static_cast<int>(count);
  }

  // Blocks until input is queued; pushInput, unplug and close all notify, and usable is checked
  // again after each wake, so a closed or unplugged handle returns -1 rather than going on
  // waiting.
  int read(std::span<std::uint8_t> buffer) override {
    std::unique_lock lock(core_->mutex);
    for (;;) {
      auto* device = usable();
      if (!device) return -1;
      if (!device->input.empty()) {
        const Bytes report = std::move(device->input.front());
        device->input.pop_front();
        const std::size_t count = std::min(report.size(), buffer.size());
        std::copy_n(report.begin(), count, buffer.begin());
        return static_cast<int>(count);
      }
      core_->inputArrived.wait(lock);
    }
  }

  // A second call does nothing, so openHandles drops once per handle although the destructor also
  // calls close.
  void close() override {
    std::lock_guard lock(core_->mutex);
    if (closed_) return;
    closed_ = true;
    --core_->openHandles;
    core_->inputArrived.notify_all();
  }

  bool isOpen() const override {
    std::lock_guard lock(core_->mutex);
    // False after close or once the interface is unplugged.
    return !closed_ && core_->find(info_.path) && core_->find(info_.path)->listed;
  }

 private:
  // The interface, when this handle may still be used (caller holds the lock).
  FakeHid::Core::Interface* usable() {
    if (closed_) return nullptr;
    auto* device = core_->find(info_.path);
    return device && device->listed ? device : nullptr;
  }

  std::shared_ptr<FakeHid::Core> core_;
  hid::InterfaceInfo info_;
  hid::Access access_;
  bool closed_ = false;  // guarded by the core's mutex
};

}  // namespace

FakeHid::FakeHid() : core_(std::make_shared<Core>()) {}

FakeHid::~FakeHid() = default;

// Appends the path to the enumeration order and sets the info stored for it.
void FakeHid::add(const hid::InterfaceInfo& info) {
  std::lock_guard lock(core_->mutex);
  core_->order.push_back(info.path);
  core_->interfaces[info.path].info = info;
}

std::pair<std::string, std::string> FakeHid::addDevice(std::uint16_t vendorId, std::uint16_t productId,
                                                       std::u16string product, std::string_view instance) {
  // A device is two interfaces on one instance: input on usage page 0xFF00, collection 0, and
  // commands on 0xFF01, collection 1; the paths come back in that order.
  const auto input = fakeInterface(vendorId, productId, product, 0xFF00, 0, instance);
  const auto command = fakeInterface(vendorId, productId, product, 0xFF01, 1, instance);
  add(input);
  add(command);
  return {input.path, command.path};
}

// Marks the interface unlisted rather than removing it, and wakes blocked readers so they return
// -1.
void FakeHid::unplug(const std::string& path) {
  std::lock_guard lock(core_->mutex);
  if (auto* device = core_->find(path)) device->listed = false;
  core_->inputArrived.notify_all();
}

// Like the other per-path setters, an unknown path is ignored.
void FakeHid::refuseOpen(const std::string& path) {
  std::lock_guard lock(core_->mutex);
  if (auto* device = core_->find(path)) device->openable = false;
}

void FakeHid::queueReply(const std::string& path, Bytes reply) {
  std::lock_guard lock(core_->mutex);
  if (auto* device = core_->find(path)) device->replies.push_back(std::move(reply));
}

void FakeHid::setResponder(const std::string& path, Responder responder) {
  std::lock_guard lock(core_->mutex);
  if (auto* device = core_->find(path)) device->responder = std::move(responder);
}

void FakeHid::setSilent(const std::string& path) {
  std::lock_guard lock(core_->mutex);
  if (auto* device = core_->find(path)) device->silent = true;
}

void FakeHid::refuseSets(const std::string& path) {
  std::lock_guard lock(core_->mutex);
  if (auto* device = core_->find(path)) device->refuseSets = true;
}

void FakeHid::onSetFeature(std::function<void(std::size_t)> hook) {
  std::lock_guard lock(core_->mutex);
  core_->setHook = std::move(hook);
}

void FakeHid::pushInput(const std::string& path, Bytes report) {
  std::lock_guard lock(core_->mutex);
  if (auto* device = core_->find(path)) device->input.push_back(std::move(report));
  core_->inputArrived.notify_all();
}

std::vector<Bytes> FakeHid::sent() const {
  std::lock_guard lock(core_->mutex);
  return core_->sent;
}

// Copies the reports under the lock through sent(), then formats them without holding it.
std::vector<std::string> FakeHid::sentHex() const {
  std::vector<std::string> texts;
  for (const auto& report : sent()) texts.push_back(toHex(report));
  return texts;
}

// sent and sentPaths are parallel, so position i gives each report's interface.
std::vector<std::string> FakeHid::sentHex(const std::string& path) const {
  std::lock_guard lock(core_->mutex);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < core_->sent.size(); ++i) {
    if (core_->sentPaths[i] == path) texts.push_back(toHex(core_->sent[i]));
  }
  return texts;
}

// Clears both lists together to keep them parallel; the get, open and enumeration counts are kept.
void FakeHid::clearSent() {
  std::lock_guard lock(core_->mutex);
  core_->sent.clear();
  core_->sentPaths.clear();
}

std::size_t FakeHid::getCount() const {
  std::lock_guard lock(core_->mutex);
  return core_->gets;
}

std::size_t FakeHid::openHandleCount() const {
  std::lock_guard lock(core_->mutex);
  return core_->openHandles;
}

std::size_t FakeHid::openCount(hid::Access access) const {
  std::lock_guard lock(core_->mutex);
  const auto found = core_->opens.find(access);
  return found == core_->opens.end() ? 0 : found->second;
}

std::size_t FakeHid::enumerateCount() const {
  std::lock_guard lock(core_->mutex);
  return core_->enumerations;
}

// Lists interfaces in the order added, skipping unplugged ones.
std::vector<hid::InterfaceInfo> FakeHid::enumerate() {
  std::lock_guard lock(core_->mutex);
  ++core_->enumerations;
  std::vector<hid::InterfaceInfo> list;
  for (const auto& path : core_->order) {
    const auto* device = core_->find(path);
    if (device && device->listed) list.push_back(device->info);
  }
  return list;
}

// Claims every path.
bool FakeHid::owns(const std::string&) const { return true; }

// Returns nullptr for an unknown, unplugged or refused path; each success counts toward
// openHandles and toward the opens count for its access. The handle gets its own copy of the info
// as it is at open.
std::unique_ptr<hid::Handle> FakeHid::open(const std::string& path, hid::Access access) {
  std::lock_guard lock(core_->mutex);
  auto* device = core_->find(path);
  if (!device || !device->listed || !device->openable) return nullptr;
  ++core_->openHandles;
  ++core_->opens[access];
  return std::make_unique<FakeHandle>(core_, device->info, access);
}

}  // namespace qel::test
