/*
 * Tests the in-process memory backend from both sides: the program's own discovery and link write
 * into and read from a virtual keyboard's memory, and an unplug wakes a reader blocked on a
 * mouse's input interface. Each test builds its own backend, so no device state carries from one
 * test to the next.
 */
#include "sim/memory_backend.h"

#include <gtest/gtest.h>

#include <thread>

#include "device/device_link.h"
#include "device/find_dev.h"

namespace qel::sim {
namespace {

// Discovery fills writeHandle in this entry when it finds the device; the test then selects that
// handle for the link.
DeviceEntry keyboardEntry() {
  DeviceEntry entry;
  entry.devType = 2;
  entry.pid = 0x4015;
  entry.vids = {0x3151};
  entry.devNames = {"QEL K87 Keyboard"};
  return entry;
}

// The real discovery and transport against an in-process virtual keyboard.
TEST(MemoryBackend, DeviceLinkWritesIntoDeviceMemory) {
  auto backend = std::make_shared<MemoryBackend>();
  const auto device = backend->addDevice(DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb1");
  hid::System system;
  system.addBackend(backend);
  device::FindDev finder(system);
  auto entry = keyboardEntry();
  ASSERT_EQ(finder.scan(entry), 1);

  device::DeviceLink link(system, device::TransportTiming::none());
  link.linkState().setSelectedWriteHandle(entry.writeHandle);
  auto& record = link.commandRecord(device::DeviceKind::Keyboard);
  record.clear();
  record.operation = device::op::kKey;
  record.key.keyIndex = 161;
  record.key.keyData = {0x02, 0x04, 0, 0};
  ASSERT_NE(link.DeviceWrite(device::DeviceKind::Keyboard), 0);
  // The four key bytes come back unchanged from the device memory, so the link's write reached the
  // device.
  EXPECT_EQ(device.memory->read(0x04, 0, 1, 4, 4), (std::vector<std::uint8_t>{0x02, 0x04, 0, 0}));

  device.memory->setStatus(1, 0xE4, 3);
  record.clear();
  record.operation = device::op::kStatus;
  ASSERT_NE(link.DeviceRead(device::DeviceKind::Keyboard), 0);
  EXPECT_EQ(record.triple.f1, 1);
  EXPECT_EQ(record.triple.f2, 0xE4);
  EXPECT_EQ(record.triple.f3, 3);
}

TEST(MemoryBackend, UnplugEndsABlockedRead) {
  auto backend = std::make_shared<MemoryBackend>();
  const auto device = backend->addDevice(DeviceKind::Mouse, 0x3151, 0x5023, "QEL M7 Mouse", "m1");
  auto handle = backend->open(device.input.path, hid::Access::Read);
  ASSERT_TRUE(handle);
  backend->pushInput("m1", {5, 1, 0x01, 0});
  std::uint8_t buffer[64];
  EXPECT_EQ(handle->read(buffer), 4);
  // No input is queued now, so this read blocks until the unplug on the main thread ends it with
  // -1.
  std::thread reader([&] { EXPECT_EQ(handle->read(buffer), -1); });
  backend->unplug("m1");
  reader.join();
  EXPECT_FALSE(handle->isOpen());
  EXPECT_TRUE(backend->enumerate().empty());
}

}  // namespace
}  // namespace qel::sim
