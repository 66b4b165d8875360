#pragma once
// A keyboard and a mouse on one fake HID backend, with a device link whose waits
// are zero: the rig of the command table tests.

#include <initializer_list>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "device/fake_hid.h"

namespace qel::device::test_rig {

using test::Bytes;
using test::FakeHid;
using test::hexBytes;
using test::toHex;

// A keyboard (selected write handle) and a mouse (open write handle) on one fake.
struct Rig {
  Rig() {
    system.addBackend(fake);
    keyboardCommand = fake->addDevice(0x3151, 0x4010, u"Keyboard", "kb").second;
    mouseCommand = fake->addDevice(0x3151, 0x5010, u"Mouse", "ms").second;
    link = std::make_unique<DeviceLink>(system, TransportTiming::none());
    link->linkState().setSelectedWriteHandle(system.open(keyboardCommand, hid::Access::Write));
    link->linkState().setOpenWriteHandle(system.open(mouseCommand, hid::Access::Write));
  }

  const std::string& commandPath(DeviceKind kind) const {
    return kind == DeviceKind::Keyboard ? keyboardCommand : mouseCommand;
  }

  std::shared_ptr<FakeHid> fake = std::make_shared<FakeHid>();
  hid::System system;
  std::string keyboardCommand;
  std::string mouseCommand;
  std::unique_ptr<DeviceLink> link;
};

// Case tables name kinds by their device-type number; 3 is a kind the link has no
// rule for.
inline DeviceKind kindOf(int number) { return static_cast<DeviceKind>(number); }

// Reports as hex text, zero-filled to 41 bytes.
inline std::vector<std::string> reports(std::initializer_list<const char*> packets) {
  std::vector<std::string> texts;
  for (const char* packet : packets) texts.push_back(toHex(hexBytes(packet)));
  return texts;
}

inline Bytes counting(std::size_t size) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  return bytes;
}

}  // namespace qel::device::test_rig
