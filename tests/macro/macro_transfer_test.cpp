// Macros into a device: key functions, slots, display texts, the built-in macros,
// and images written through the real device link into virtual device memory.

#include "macro/macro_transfer.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "device/hid_bus.h"
#include "macro/builtin_macros.h"
#include "macro/macro_image_block.h"
#include "macro_fixture.h"
#include "sim/memory_backend.h"
#include "support/temp_dir.h"
#include "support/vdev_process.h"

namespace qel::macro {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Alternates presses and releases over usages 0x04 to 0x1D with delays i % 100. Every delay is at
// most 99, so each event takes two bytes after the four-byte start of the image.
MacroData keyMacro(std::size_t events, std::uint16_t repeat = 1) {
  MacroData data;
  data.macRpt = repeat;
  data.num = static_cast<std::uint16_t>(events);
  for (std::size_t i = 0; i < events; ++i) {
    data.setEvent(i, MacroEvent{i % 2 ? status::kRelease : status::kPress,
                                static_cast<std::uint8_t>(0x04 + i % 26),
                                {},
                                static_cast<std::uint32_t>(i % 100)});
  }
  return data;
}

// --- Key function and slots ---

TEST(MacroKeyFunction, LoopModeComesFromTheModeBits) {
  // The cases show how rptType sets the loop value: 0x08 and 0x09 read like 0 and 1, 0xF6 reads
  // like 2, and 3 reads as 2. The other bytes stay 0x0A, the slot and 0.
  struct Case {
    std::uint8_t rptType;
    std::uint8_t loop;
  };
  for (const auto& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{0x08, 0}, Case{0x09, 1}, Case{0xF6, 2}}) {
    MacroData data = keyMacro(2);
    data.rptType = c.rptType;
    EXPECT_EQ(macroKeyFunction(data, 7), (KeyDeviceForm{0x0A, c.loop, 7, 0})) << int(c.rptType);
  }
  // A macro with no events gives an all-zero key function whatever its rptType.
  MacroData empty;
  empty.rptType = 1;
  EXPECT_EQ(macroKeyFunction(empty, 7), (KeyDeviceForm{0, 0, 0, 0}));
}

TEST(MacroSlots, SameMacroSharesItsSlotOthersTakeTheLowestFree) {
  // Slots are matched on group and macro together, so g2/m1 reuses slot 3. A new macro takes the
  // lowest slot no key uses, which is 2. With a limit of 2 and slots 0 and 1 taken, a new macro
  // gets none, while one already placed keeps its slot.
  const std::vector<MacroSlotUse> keys{{"g1", "m1", 0}, {"g1", "m2", 1}, {"g2", "m1", 3}};
  EXPECT_EQ(assignMacroSlot({}, "g1", "m1"), 0);
  EXPECT_EQ(assignMacroSlot(keys, "g2", "m1"), 3);  // same macro: its slot
  EXPECT_EQ(assignMacroSlot(keys, "g9", "m9"), 2);  // new macro: the gap
  EXPECT_EQ(assignMacroSlot(keys, "g1", "m3"), 2);
  const std::vector<MacroSlotUse> full{{"g1", "m1", 0}, {"g1", "m2", 1}};
  EXPECT_EQ(assignMacroSlot(full, "g1", "m3", 2), std::nullopt);
  EXPECT_EQ(assignMacroSlot(full, "g1", "m2", 2), 1);
  // Slot numbers outside one byte hold nothing.
  EXPECT_EQ(assignMacroSlot(std::vector<MacroSlotUse>{{"g", "x", -1}, {"g", "y", 300}}, "g", "z"), 0);
}

// macroKeyText puts "M:" before the bound macro's name, in UTF-8, and gives "Macro_Null" when
// either guid is not found. lookupIn gives the same lookup as a function.
TEST(MacroKeyText, NamesTheBoundMacroOrMacroNull) {
  test::StoreFixture fixture;
  fixture.writeMacroJson(
      test::macroFile({test::groupObject("{G1}", u"Group", {test::macroObject("{M1}", u"Grüße 宏")})}));
  fixture.store.Load();
  EXPECT_EQ(macroKeyText(fixture.store, "{G1}", "{M1}"), "M:Grüße 宏");
  EXPECT_EQ(macroKeyText(fixture.store, "{G1}", "{M2}"), "Macro_Null");
  EXPECT_EQ(macroKeyText(fixture.store, "{G2}", "{M1}"), "Macro_Null");
  EXPECT_NE(lookupIn(fixture.store)("{G1}", "{M1}"), nullptr);
  EXPECT_EQ(lookupIn(fixture.store)("{G1}", "{M2}"), nullptr);
}

// --- Built-in macros ---

TEST(BuiltInMacros, MouseValuesAndKeyboardCodesNameTheirMacros) {
  // 102 is entry 2 of list 0, and 103 to 110 fill entries 0 to 7 of list 1. 99 and 111 fall
  // outside, and there is no list 2.
  EXPECT_EQ(builtInMacroOfMouseValue(100), BuiltInMacro::BossKey);
  EXPECT_EQ(builtInMacroOfMouseValue(102), BuiltInMacro::FireKey);
  EXPECT_EQ(builtInMacroOfMouseValue(103), BuiltInMacro::Copy);
  EXPECT_EQ(builtInMacroOfMouseValue(110), BuiltInMacro::Cut);
  EXPECT_EQ(mouseBuiltInSlot(102), (std::pair{0, 2}));
  EXPECT_EQ(mouseBuiltInSlot(103), (std::pair{1, 0}));
  EXPECT_EQ(mouseBuiltInSlot(110), (std::pair{1, 7}));
  EXPECT_FALSE(mouseBuiltInSlot(99));
  EXPECT_FALSE(mouseBuiltInSlot(111));
  EXPECT_TRUE(mouseBuiltInList(2).empty());

  // Keyboard key codes reach the built-ins through their own numbers, which leave out the fire key
  // and 0x25F.
  EXPECT_EQ(builtInMacroOfKeyCode(0x25B), BuiltInMacro::Copy);
  EXPECT_EQ(builtInMacroOfKeyCode(0x26F), BuiltInMacro::CloseWindow);
  EXPECT_FALSE(builtInMacroOfKeyCode(0x25A));  // the fire key is not one of the keyboard's
  EXPECT_FALSE(builtInMacroOfKeyCode(0x25F));
}

TEST(BuiltInMacros, EveryOneBuildsADeviceImage) {
  // Each built-in in the mouse range must have events, fit a device image and give a key function
  // whose first byte is set.
  for (int value = kFirstMouseBuiltInValue; value <= kLastMouseBuiltInValue; ++value) {
    const MacroData data = builtInMacroData(*builtInMacroOfMouseValue(value));
    ASSERT_GT(data.num, 0) << value;
    EXPECT_TRUE(BuildDeviceImage(data).ok()) << value;
    EXPECT_NE(macroKeyFunction(data, 0)[0], 0) << value;
  }
  // Ctrl+C: Ctrl down, C down, C up, Ctrl up.
  EXPECT_EQ(BuildDeviceImage(builtInMacroData(BuiltInMacro::Copy)).bytes,
            (Bytes{0x01, 0x00, 0x08, 0x00, 0xE0, 0x0A, 0x06, 0x0A, 0x06, 0x8A, 0xE0, 0x8A}));
  // The fire key clicks while the button is held.
  EXPECT_EQ(macroKeyFunction(builtInMacroData(BuiltInMacro::FireKey), 2), (KeyDeviceForm{0x0A, 1, 2, 0}));
}

// withFireValue adds to the delays of the events in use only, leaving slot num at 0. A sum below
// zero stores 0.
TEST(BuiltInMacros, FireValueIsAddedToEveryDelay) {
  const MacroData fire = builtInMacroData(BuiltInMacro::FireKey);
  const MacroData faster = withFireValue(fire, 25);
  for (std::size_t i = 0; i < fire.num; ++i) EXPECT_EQ(faster.macDly[i], fire.macDly[i] + 25);
  EXPECT_EQ(faster.macDly[fire.num], 0u);  // only events in use
  EXPECT_EQ(withFireValue(fire, -1000).macDly[0], 0u);
}

// --- Writing images into a virtual device ---

struct Packet {
  // Fields read from one logged write packet of the virtual device.
  std::uint8_t command, bank;
  std::uint16_t address;
  std::uint8_t length;
};

// The log holds packets as hex text, two characters per byte. Byte 2 is the command, byte 4 the
// bank, bytes 5 and 6 the address with the low byte first, and byte 7 the length.
Packet parsePacket(const std::string& hex) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(std::stoi(hex.substr(i * 2, 2), nullptr, 16)); };
  return {byte(2), byte(4), static_cast<std::uint16_t>(byte(5) | byte(6) << 8), byte(7)};
}

// A memory-backed keyboard and mouse behind a DeviceLink with no transport delays. The keyboard
// handle is set as the selected write handle and the mouse handle as the open one.
struct DeviceRig {
  std::shared_ptr<sim::MemoryBackend> backend = std::make_shared<sim::MemoryBackend>();
  sim::MemoryBackend::Device keyboard =
      backend->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb1");
  sim::MemoryBackend::Device mouse = backend->addDevice(sim::DeviceKind::Mouse, 0x3151, 0x5023, "QEL M7 Mouse", "m1");
  hid::System system;
  std::unique_ptr<device::DeviceLink> link;

  DeviceRig() {
    system.addBackend(backend);
    link = std::make_unique<device::DeviceLink>(system, device::TransportTiming::none());
    link->linkState().setSelectedWriteHandle(system.open(keyboard.command.path, hid::Access::Write));
    link->linkState().setOpenWriteHandle(system.open(mouse.command.path, hid::Access::Write));
  }

  std::vector<Packet> packets(const sim::MemoryBackend::Device& device) const {
    std::vector<Packet> out;
    for (const auto& hex : device.memory->packetLog()) out.push_back(parsePacket(hex));
    return out;
  }
  // Reads length bytes from address 0 of command 0x08 memory in bank slot, where the tests expect
  // macro images.
  Bytes stored(const sim::MemoryBackend::Device& device, std::uint8_t slot, std::size_t length) const {
    return device.memory->read(0x08, 0, slot, 0, length);
  }
};

// The 40-byte image goes out as a full 32-byte packet at address 0, followed by the remaining 8
// bytes at 32, both in bank 5, the slot. Reading slot 5 back through DeviceRead with operation
// kMacro must give the same bytes.
TEST(WriteMacroImage, FortyBytesGoOutAsTwoPacketsAndReadBackTheSame) {
  DeviceRig rig;
  const MacroData macro = keyMacro(18, 3);  // 4 + 18 x 2 = 40 bytes
  const MacroImage image = BuildDeviceImage(macro);
  ASSERT_EQ(image.size, 40u);

  const auto result = WriteMacroImage(*rig.link, device::DeviceKind::Keyboard, 5, 200, macro);
  EXPECT_EQ(result.status, TransferStatus::Sent);
  EXPECT_EQ(result.imageSize, 40u);
  const auto packets = rig.packets(rig.keyboard);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].command, 0x08);
  EXPECT_EQ(packets[0].bank, 5);
  EXPECT_EQ(packets[0].address, 0);
  EXPECT_EQ(packets[0].length, 32);
  EXPECT_EQ(packets[1].bank, 5);
  EXPECT_EQ(packets[1].address, 32);
  EXPECT_EQ(packets[1].length, 8);
  EXPECT_EQ(rig.stored(rig.keyboard, 5, 40), image.bytes);

  // The device's own read of slot 5 gives the same image back.
  auto& record = rig.link->commandRecord(device::DeviceKind::Keyboard);
  record.clear();
  record.operation = device::op::kMacro;
  record.subOperation = 5;
  ASSERT_NE(rig.link->DeviceRead(device::DeviceKind::Keyboard), 0);
  EXPECT_EQ(Bytes(record.macro.macroData.begin(), record.macro.macroData.begin() + 40), image.bytes);
}

// 254 events give 4 + 254 x 2 = 512 bytes, which is exactly sixteen 32-byte packets.
TEST(WriteMacroImage, LargestImageFillsSixteenPackets) {
  DeviceRig rig;
  const MacroData macro = keyMacro(254);
  ASSERT_EQ(WriteMacroImage(*rig.link, device::DeviceKind::Keyboard, 0, 1, macro).status, TransferStatus::Sent);
  EXPECT_EQ(rig.packets(rig.keyboard).size(), 16u);
  EXPECT_EQ(rig.stored(rig.keyboard, 0, 512), BuildDeviceImage(macro).bytes);
}

// One more event makes 514 bytes, so the result is TooLong and no packet at all is sent.
TEST(WriteMacroImage, TooLongSendsNothing) {
  DeviceRig rig;
  const auto result = WriteMacroImage(*rig.link, device::DeviceKind::Keyboard, 0, 1, keyMacro(255));
  EXPECT_EQ(result.status, TransferStatus::TooLong);
  EXPECT_EQ(result.imageSize, 514u);
  EXPECT_EQ(rig.keyboard.memory->packetCount(), 0u);
}

// For the mouse the key index must lie in 0 to 15, so 16 is refused before any packet goes out.
// Index 12 with the extra argument true is still sent.
TEST(WriteMacroImage, MouseKeyIndexMustLieIn0To15) {
  DeviceRig rig;
  const MacroData macro = keyMacro(2);
  EXPECT_EQ(WriteMacroImage(*rig.link, device::DeviceKind::Mouse, 1, 16, macro).status, TransferStatus::NotSent);
  EXPECT_EQ(rig.mouse.memory->packetCount(), 0u);
  EXPECT_EQ(WriteMacroImage(*rig.link, device::DeviceKind::Mouse, 1, 12, macro, true).status, TransferStatus::Sent);
  EXPECT_EQ(WriteMacroImage(*rig.link, device::DeviceKind::Mouse, 2, 15, macro).status, TransferStatus::Sent);
  EXPECT_EQ(rig.stored(rig.mouse, 2, 8), BuildDeviceImage(macro).bytes);
}

// A write count of 3 sends the 40-byte image three times, so the six packets alternate between
// addresses 0 and 32.
TEST(WriteMacroImage, WriteCountRepeatsTheWholeImage) {
  DeviceRig rig;
  ASSERT_EQ(WriteMacroImage(*rig.link, device::DeviceKind::Keyboard, 4, 1, keyMacro(18), false, 3).status,
            TransferStatus::Sent);
  const auto packets = rig.packets(rig.keyboard);
  ASSERT_EQ(packets.size(), 6u);
  for (std::size_t i = 0; i < packets.size(); ++i) EXPECT_EQ(packets[i].address, i % 2 ? 32 : 0);
}

// A device unplugged before the write is reported as NotSent.
TEST(WriteMacroImage, UnpluggedDeviceIsReportedAsNotSent) {
  DeviceRig rig;
  rig.backend->unplug("kb1");
  EXPECT_EQ(WriteMacroImage(*rig.link, device::DeviceKind::Keyboard, 0, 1, keyMacro(2)).status,
            TransferStatus::NotSent);
}

// Keys are written in order, and the three keys naming "short" are sent. The unknown macro goes to
// missing, and the 300-event one goes to tooLong without a packet. Each short image of 4 + 4 x 2 =
// 12 bytes takes one packet, so the banks read 3, 3, 0, with slot 3 written twice.
TEST(WriteAllMacroImages, WritesEachKeyInOrderAndReportsTheRest) {
  DeviceRig rig;
  const MacroSnapshot snapshot{{{"g", "short"}, keyMacro(4)}, {{"g", "long"}, keyMacro(300)}};
  const std::vector<MacroKey> keys{
      {10, "g", "short", 3}, {11, "g", "gone", 1}, {12, "g", "long", 2}, {13, "g", "short", 3}, {14, "g", "short", 0}};

  const TransferReport report =
      WriteAllMacroImages(*rig.link, device::DeviceKind::Keyboard, keys, lookupIn(snapshot), false, 1);
  EXPECT_EQ(report.sent, 3u);
  EXPECT_EQ(report.missing, (std::vector<MacroKey>{keys[1]}));
  EXPECT_EQ(report.tooLong, (std::vector<MacroKey>{keys[2]}));
  EXPECT_TRUE(report.failed.empty());
  EXPECT_FALSE(report.allSent());
  EXPECT_EQ(report.userMessage(), "maxMacroWarn");

  std::vector<int> banks;
  for (const auto& packet : rig.packets(rig.keyboard)) banks.push_back(packet.bank);
  EXPECT_EQ(banks, (std::vector<int>{3, 3, 0}));
  const Bytes shortImage = BuildDeviceImage(keyMacro(4)).bytes;
  EXPECT_EQ(rig.stored(rig.keyboard, 3, shortImage.size()), shortImage);
  EXPECT_EQ(rig.stored(rig.keyboard, 2, 4), (Bytes{0, 0, 0, 0}));  // nothing in the slot of the long one
}

// When every key is sent, allSent holds and userMessage gives no message; here the mouse is
// written with the default arguments.
TEST(WriteAllMacroImages, AllSentNeedsNoMessage) {
  DeviceRig rig;
  const MacroSnapshot snapshot{{{"g", "m"}, keyMacro(4)}};
  const std::vector<MacroKey> keys{{0, "g", "m", 0}};
  const TransferReport report = WriteAllMacroImages(*rig.link, device::DeviceKind::Mouse, keys, lookupIn(snapshot));
  EXPECT_TRUE(report.allSent());
  EXPECT_EQ(report.userMessage(), std::nullopt);
}

// With the encoder installed, DeviceWrite of operation kMacro unpacks macroData and writes its
// image to the slot in subOperation, 9 here. A block of 300 events is too long, so DeviceWrite
// returns 0 and the count stays at the one packet of the first image.
TEST(MacroImageEncoder, DeviceWriteOfOperation8SendsThePackedBlock) {
  DeviceRig rig;
  rig.link->setMacroImageEncoder(macroImageEncoder());
  MacroData macro = keyMacro(6, 2);
  macro.setEvent(6, MacroEvent{status::kScrollRight, code::kScroll, {3, 0}, 20});
  macro.num = 7;
  auto& record = rig.link->commandRecord(device::DeviceKind::Keyboard);
  record.clear();
  record.operation = device::op::kMacro;
  record.subOperation = 9;
  record.macro.macroIndex = 30;
  record.macro.macroData = packMacroBlock(macro);
  ASSERT_NE(rig.link->DeviceWrite(device::DeviceKind::Keyboard), 0);
  const Bytes image = BuildDeviceImage(macro).bytes;
  EXPECT_EQ(rig.stored(rig.keyboard, 9, image.size()), image);

  record.macro.macroData = packMacroBlock(keyMacro(300));
  EXPECT_EQ(rig.link->DeviceWrite(device::DeviceKind::Keyboard), 0);  // too long: nothing more sent
  EXPECT_EQ(rig.keyboard.memory->packetCount(), 1u);
}

// The same over the virtual device bus: a macro written to qel-vdev comes back
// from its memory dump as the same image.
TEST(WriteMacroImage, ReachesTheVirtualDeviceOverTheBus) {
  // Starts the virtual device process on a private bus folder and waits until it has opened two
  // sockets for the instance.
  qel::test::TempDir bus;
  qel::test::VdevProcess vdev({"--bus", bus.path().string(), "--kind", "keyboard", "--instance", "kbmacro", "--vid",
                               "0x3151", "--pid", "0x4015"});
  ASSERT_TRUE(qel::test::waitForSockets(bus.path(), "kbmacro", 2));
  hid::System system;
  system.addBackend(std::make_shared<hid::BusBackend>(bus.path()));
  std::string commandPath;
  // Of the enumerated interfaces, the one on usage page 0xFF01 is taken as the command path.
  for (const auto& info : system.enumerate()) {
    if (info.usagePage == 0xFF01) commandPath = info.path;
  }
  ASSERT_FALSE(commandPath.empty());
  device::DeviceLink link(system, device::TransportTiming::none());
  link.linkState().setSelectedWriteHandle(system.open(commandPath, hid::Access::Write));

  // Event 30 has a 300 ms delay, above 127, so this image also carries one five-byte key record.
  MacroData macro = keyMacro(30, 2);
  macro.setEvent(30, MacroEvent{status::kMoveLeftUp, code::kMove, {10, 5}, 300});
  macro.num = 31;
  ASSERT_EQ(WriteMacroImage(link, device::DeviceKind::Keyboard, 6, 42, macro).status, TransferStatus::Sent);

  // The dump lists memory regions. The image is the data of the region with command 8 and bank 6,
  // held as lowercase hex.
  const auto dump = nlohmann::json::parse(*vdev.command("dump"));
  std::string stored;
  for (const auto& region : dump["regions"]) {
    if (region["command"] == 8 && region["bank"] == 6) stored = region["data"];
  }
  std::string expected;
  char digits[3];
  for (const auto byte : BuildDeviceImage(macro).bytes) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    expected += digits;
  }
  EXPECT_EQ(stored, expected);
  // The process must exit with status 0 once stopped.
  EXPECT_EQ(vdev.stop(), 0);
}

}  // namespace
}  // namespace qel::macro
