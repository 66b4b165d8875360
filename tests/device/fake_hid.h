#pragma once
// An in-memory HID backend for the device link's tests: a table of interfaces in
// enumeration order, scripted feature-report replies, input reports on demand,
// and the recorded stream of every report sent. It fails the test on traffic it
// was not told to expect: a get-feature with nothing scripted, a feature report on
// a handle not opened for writing.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/hid.h"

namespace qel::test {

using Bytes = std::vector<std::uint8_t>;

// "\\?\HID#VID_vvvv&PID_pppp&MI_ii&COL_cc#instance", the way the bus names interfaces.
std::string fakePath(std::uint16_t vendorId, std::uint16_t productId, int collection, std::string_view instance);
hid::InterfaceInfo fakeInterface(std::uint16_t vendorId, std::uint16_t productId, std::u16string product,
                                 std::uint16_t usagePage, int collection, std::string_view instance);

// Bytes from hex text ("06 00 01 ...", blanks optional) zero-filled to size.
Bytes hexBytes(std::string_view hex, std::size_t size = 41);
std::string toHex(std::span<const std::uint8_t> bytes);

// The reply a device gives to a read request: the request's header, the length
// byte and the data, zero-filled to 41 bytes.
Bytes replyTo(std::span<const std::uint8_t> request, std::span<const std::uint8_t> data);

class FakeHid : public hid::Backend {
 public:
  // Answers the last feature report sent on the interface; nullopt fails the get.
  using Responder = std::function<std::optional<Bytes>(const Bytes& lastReport)>;

  FakeHid();
  ~FakeHid() override;

  // The table. Interfaces enumerate in the order added.
  void add(const hid::InterfaceInfo& info);
  // A device's two interfaces, input (0xFF00) first; returns {input path, command path}.
  std::pair<std::string, std::string> addDevice(std::uint16_t vendorId, std::uint16_t productId, std::u16string product,
                                                std::string_view instance);
  // Unplug: the interface leaves the table and every handle on it fails from now on.
  void unplug(const std::string& path);
  // The interface stays listed but cannot be opened.
  void refuseOpen(const std::string& path);

  // Feature-report replies of an interface: queued replies are taken one per get;
  // with none queued the responder answers; a silent interface answers every get
  // with a report whose length byte is 0 (never ready).
  void queueReply(const std::string& path, Bytes reply);
  void setResponder(const std::string& path, Responder responder);
  void setSilent(const std::string& path);
  // Makes set-feature report failure (the device refuses).
  void refuseSets(const std::string& path);
  // Called after each report is recorded (outside the fake's lock), with the count so far.
  void onSetFeature(std::function<void(std::size_t count)> hook);

  // An input report for the readers of the interface.
  void pushInput(const std::string& path, Bytes report);

  // Every feature report sent, in order (all interfaces).
  std::vector<Bytes> sent() const;
  std::vector<std::string> sentHex() const;
  // The reports sent on one interface only.
  std::vector<std::string> sentHex(const std::string& path) const;
  void clearSent();
  std::size_t getCount() const;
  // How often the interfaces were listed.
  std::size_t enumerateCount() const;
  // Handles open right now (for leak checks), and opens made with an access.
  std::size_t openHandleCount() const;
  std::size_t openCount(hid::Access access) const;

  // hid::Backend
  std::vector<hid::InterfaceInfo> enumerate() override;
  bool owns(const std::string& path) const override;
  std::unique_ptr<hid::Handle> open(const std::string& path, hid::Access access) override;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace qel::test
