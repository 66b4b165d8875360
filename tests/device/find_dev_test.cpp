/*
 * Tests how FindDev matches catalogue entries against HID interfaces served by the in-memory
 * FakeHid backend registered in a hid::System. A scan has to find both interfaces of one unit: the
 * input interface on usage page 0xFF00 and the command interface on 0xFF01. It checks the ids and,
 * when asked, the exact product name, and leaves only the pair's two handles open. The arrival and
 * removal handlers update entries and report each change to a presence listener. Tests of the path
 * parsers and of directOpen/closeOpenHandles on a LinkState sit alongside. Most cases build their
 * own fake, System and finder, so every count starts from zero.
 */
#include "device/find_dev.h"

#include <gtest/gtest.h>

#include <memory>

#include "device/direct_open.h"
#include "device/fake_hid.h"
#include "device/interface_name.h"

namespace qel::device {
namespace {

using test::FakeHid;

// kOtherVendor is the entry's first vendor id and kVendor its second, so a scan has to accept a
// match on either one.
constexpr std::uint16_t kVendor = 0x3151;
constexpr std::uint16_t kOtherVendor = 0x258A;
constexpr std::uint16_t kProduct = 0x4010;

class FindDevTest : public ::testing::Test {
 protected:
  // The fixture registers its own fake once, here. Tests that swap in a new fake also build a
  // local System and FindDev for it, and never use the fixture's system.
  FindDevTest() { system.addBackend(fake); }

  // The entry that scans must match: product kProduct under either vendor id. Because devCmpStr is
  // 1, the product name must also be exactly "Gaming Keyboard".
  static DeviceEntry keyboardEntry() {
    DeviceEntry entry;
    entry.devType = 2;
    entry.pid = kProduct;
    entry.vids = {kOtherVendor, kVendor};
    entry.devNames = {"Gaming Keyboard"};
    entry.devCmpStr = 1;
    return entry;
  }

  // Unrelated interfaces that enumerate before the device.
  void addOthers(int count) {
    for (int i = 0; i < count; ++i)
      fake->add(test::fakeInterface(0x046D, 0xC52B, u"Receiver", 0x000C, 0, "O" + std::to_string(i)));
  }

  // fake, system and findDev are initialised in declaration order. findDev is built from system,
  // so system must be declared before it.
  std::shared_ptr<FakeHid> fake = std::make_shared<FakeHid>();
  hid::System system;
  FindDev findDev{system};
};

TEST_F(FindDevTest, BothInterfacesMakeTheEntryPresentInEitherOrder) {
  // Runs once with the command interface listed first and once with the input interface first,
  // with an unrelated interface between them, so pairing cannot rely on order or adjacency.
  for (const bool commandFirst : {false, true}) {
    SCOPED_TRACE(commandFirst ? "command interface first" : "input interface first");
    // Each pass gets a fresh fake, system and finder, so open counts and handles from the first
    // pass do not leak into the second.
    fake = std::make_shared<FakeHid>();
    hid::System localSystem;
    localSystem.addBackend(fake);
    FindDev local(localSystem);
    const auto input = test::fakeInterface(kVendor, kProduct, u"Gaming Keyboard", 0xFF00, 0, "dev1");
    const auto command = test::fakeInterface(kVendor, kProduct, u"Gaming Keyboard", 0xFF01, 1, "dev1");
    fake->add(commandFirst ? command : input);
    fake->add(test::fakeInterface(0x046D, 0xC52B, u"Receiver", 0x000C, 0, "between"));
    fake->add(commandFirst ? input : command);

    DeviceEntry entry = keyboardEntry();
    EXPECT_EQ(local.scan(entry), 1);
    EXPECT_EQ(entry.present, 1);
    ASSERT_TRUE(entry.readHandle && entry.writeHandle);
    EXPECT_EQ(entry.readHandle->info().usagePage, 0xFF00);
    EXPECT_EQ(entry.writeHandle->info().usagePage, 0xFF01);
    // inputCaps is taken from the matched pair; the test expects the fake's input report length of
    // 64.
    EXPECT_EQ(entry.inputCaps.inputReportLength, 64);
    // The path of the interface that completed the pair, upper-cased.
    const std::string expected = commandFirst ? "\\\\?\\HID#VID_3151&PID_4010&MI_00&COL_00#DEV1"
                                              : "\\\\?\\HID#VID_3151&PID_4010&MI_00&COL_01#DEV1";
    EXPECT_EQ(entry.devicePath, expected);
    // The probes are closed; the two kept handles stay open.
    EXPECT_EQ(fake->openHandleCount(), 2u);
  }
}

// The bus lists its sockets sorted by name, so two units of one model enumerate as
// both input interfaces, then both command interfaces. A unit the user chose wins
// while it is plugged in whole; else the first complete unit is taken.
TEST_F(FindDevTest, TwoUnitsOfOneModelPairByUnit) {
  // Both units put the input interface on collection 1 and the command interface on collection 2,
  // so only the instance ("one" or "two") tells them apart.
  const auto one = [](std::uint16_t page) {
    return test::fakeInterface(kVendor, kProduct, u"Gaming Keyboard", page, page == 0xFF00 ? 1 : 2, "one");
  };
  const auto two = [](std::uint16_t page) {
    return test::fakeInterface(kVendor, kProduct, u"Gaming Keyboard", page, page == 0xFF00 ? 1 : 2, "two");
  };
  // order labels the case, preferred is the chosen unit (empty for none), and unit is the
  // upper-cased instance expected on both handles and on devicePath.
  struct Case {
    const char* order;
    std::vector<hid::InterfaceInfo> interfaces;
    const char* preferred;
    const char* unit;
  };
  // Traces: in "crossed", ONE's command comes second and ONE's input third, so ONE completes
  // before TWO does. In "one unit after the other", TWO completes at the second interface. "chosen
  // unit only half there" lacks TWO's command, so the chosen unit loses to ONE.
  const Case cases[] = {
      {"inputs first", {one(0xFF00), two(0xFF00), one(0xFF01), two(0xFF01)}, "", "ONE"},
      {"crossed", {two(0xFF00), one(0xFF01), one(0xFF00), two(0xFF01)}, "", "ONE"},
      {"one unit after the other", {two(0xFF01), two(0xFF00), one(0xFF00), one(0xFF01)}, "", "TWO"},
      {"chosen unit listed last", {one(0xFF00), two(0xFF00), one(0xFF01), two(0xFF01)}, "TWO", "TWO"},
      {"chosen unit listed first", {two(0xFF01), two(0xFF00), one(0xFF00), one(0xFF01)}, "TWO", "TWO"},
      {"chosen unit only half there", {one(0xFF00), two(0xFF00), one(0xFF01)}, "TWO", "ONE"},
      {"chosen unit gone", {one(0xFF00), one(0xFF01)}, "TWO", "ONE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    fake = std::make_shared<FakeHid>();
    hid::System fresh;
    fresh.addBackend(fake);
    FindDev finder{fresh};
    for (const auto& info : c.interfaces) fake->add(info);
    DeviceEntry entry = keyboardEntry();
    entry.preferredUnit = c.preferred;
    ASSERT_EQ(finder.scan(entry), 1);
    // interfaceUnit returns the upper-cased instance, which is why the expected units are "ONE"
    // and "TWO".
    EXPECT_EQ(interfaceUnit(entry.readHandle->info().path), c.unit);
    EXPECT_EQ(interfaceUnit(entry.writeHandle->info().path), c.unit);
    EXPECT_EQ(interfaceUnit(entry.devicePath), c.unit);
    // Nothing of the other unit stays open.
    EXPECT_EQ(fake->openHandleCount(), 2u);
  }
}

// Each usage page is tried alone. A half-found unit must leave the entry untouched, including a
// stale devicePath, and must close its probe handle.
TEST_F(FindDevTest, OneInterfaceAloneIsNeverPresent) {
  for (const std::uint16_t usagePage : {std::uint16_t{0xFF00}, std::uint16_t{0xFF01}}) {
    SCOPED_TRACE(usagePage);
    fake = std::make_shared<FakeHid>();
    hid::System localSystem;
    localSystem.addBackend(fake);
    FindDev local(localSystem);
    fake->add(test::fakeInterface(kVendor, kProduct, u"Gaming Keyboard", usagePage, 0, "half"));
    DeviceEntry entry = keyboardEntry();
    entry.devicePath = "OLD";
    EXPECT_EQ(local.scan(entry), 0);
    EXPECT_EQ(entry.present, 0);
    EXPECT_EQ(entry.devicePath, "OLD");
    EXPECT_FALSE(entry.readHandle || entry.writeHandle);
    EXPECT_EQ(fake->openHandleCount(), 0u) << "the half-found handle must not stay open";
  }
}

// Threshold trace: addDevice appends input and then command. With 98 others, the device sits at
// positions 99 and 100, inside the limit. With 99 others, its command interface is the 101st, so
// the pair never completes.
TEST_F(FindDevTest, OnlyTheFirstHundredInterfacesAreExamined) {
  struct Case {
    int before;
    int expected;
  };
  for (const Case c : {Case{98, 1}, Case{99, 0}, Case{100, 0}}) {
    SCOPED_TRACE(c.before);
    fake = std::make_shared<FakeHid>();
    hid::System localSystem;
    localSystem.addBackend(fake);
    FindDev local(localSystem);
    addOthers(c.before);
    fake->addDevice(kVendor, kProduct, u"Gaming Keyboard", "late");
    DeviceEntry entry = keyboardEntry();
    EXPECT_EQ(local.scan(entry), c.expected);
  }
}

// With the check on, only byte-exact equality passes; a case change or a trailing blank fails.
// With devCmpStr 0, any product name is accepted.
TEST_F(FindDevTest, ProductNameMustMatchExactlyWhenTheNameCheckIsOn) {
  struct Case {
    std::u16string product;
    int nameCheck;
    int expected;
  };
  const Case cases[] = {
      {u"Gaming Keyboard", 1, 1},  {u"gaming keyboard", 1, 0}, {u"GAMING KEYBOARD", 1, 0},
      {u"Gaming Keyboard ", 1, 0}, {u"gaming keyboard", 0, 1}, {u"Anything", 0, 1},
  };
  for (const auto& c : cases) {
    // The product is a u16string, so the trace prints its length instead of its text.
    SCOPED_TRACE(testing::Message() << "name check " << c.nameCheck << ", product of " << c.product.size() << " units");
    fake = std::make_shared<FakeHid>();
    hid::System localSystem;
    localSystem.addBackend(fake);
    FindDev local(localSystem);
    fake->addDevice(kVendor, kProduct, c.product, "n");
    DeviceEntry entry = keyboardEntry();
    entry.devCmpStr = c.nameCheck;
    EXPECT_EQ(local.scan(entry), c.expected);
  }
}

TEST_F(FindDevTest, IdsMustMatch) {
  // 0x1111 is in neither of the entry's vids, and 0x4011 differs from kProduct, so the first scan
  // finds nothing.
  fake->addDevice(0x1111, kProduct, u"Gaming Keyboard", "a");
  fake->addDevice(kVendor, 0x4011, u"Gaming Keyboard", "b");
  DeviceEntry entry = keyboardEntry();
  EXPECT_EQ(findDev.scan(entry), 0);
  fake->addDevice(kOtherVendor, kProduct, u"Gaming Keyboard", "c");  // the entry's first vendor id
  EXPECT_EQ(findDev.scan(entry), 1);
}

// Only the command interface refuses to open, yet the scan fails and the input interface it
// already opened must not stay open.
TEST_F(FindDevTest, InterfaceThatCannotBeOpenedDoesNotMatch) {
  const auto [input, command] = fake->addDevice(kVendor, kProduct, u"Gaming Keyboard", "locked");
  fake->refuseOpen(command);
  DeviceEntry entry = keyboardEntry();
  EXPECT_EQ(findDev.scan(entry), 0);
  EXPECT_EQ(fake->openHandleCount(), 0u);
}

// Vendor and product ids are read as four hex digits after VID_ and PID_, in either case. Whatever
// follows them is ignored. A three-digit product id or a non-hex digit makes parsing fail.
TEST(InterfaceNameTest, IdsComeFromTheirFixedPlaces) {
  struct Case {
    const char* name;
    bool parsed;
    std::uint16_t vendor;
    std::uint16_t product;
  };
  const Case cases[] = {
      {"\\\\?\\HID#VID_3151&PID_4010&MI_00&COL_01#INST", true, 0x3151, 0x4010},
      {"\\\\?\\hid#vid_258a&pid_002a&mi_01#7&1b2c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}", true, 0x258A, 0x002A},
      {"\\\\?\\HID#VID_3151&PID_4010", true, 0x3151, 0x4010},
      {"\\\\?\\HID#VID_3151&PID_401", false, 0, 0},
      {"\\\\?\\HID#VID_31G1&PID_4010&MI_00", false, 0, 0},
      {"abc", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ids = parseInterfaceIds(c.name);
    ASSERT_EQ(ids.has_value(), c.parsed);
    if (!ids) continue;
    EXPECT_EQ(ids->vendorId, c.vendor);
    EXPECT_EQ(ids->productId, c.product);
  }
}

// The unit is the upper-cased text after the last '#'. A name whose only '#' precedes the ids, or
// a name with no '#', yields an empty unit.
TEST(InterfaceNameTest, TheUnitIsTheInstanceAfterTheLastMark) {
  const std::pair<const char*, const char*> cases[] = {
      {"\\\\?\\HID#VID_3151&PID_4010&MI_00&COL_01#unit-7", "UNIT-7"},
      {"\\\\?\\HID#VID_3151&PID_4010&MI_01&COL_02#Unit-7", "UNIT-7"},
      {"\\\\?\\HID#VID_3151&PID_4010", ""},
      {"/dev/hidraw3", ""},
      {"", ""},
  };
  for (const auto& [name, unit] : cases) EXPECT_EQ(interfaceUnit(name), unit) << name;
}

// interfaceNameFor writes the ids as upper-case four-digit hex after the prefix and puts the given
// path in the instance position, so the ids parse back unchanged.
TEST(InterfaceNameTest, NamesBuiltFromIdsParseBack) {
  const std::string name = interfaceNameFor({0x3151, 0x00AF}, "/dev/hidraw3");
  EXPECT_EQ(name, "\\\\?\\HID#VID_3151&PID_00AF#/dev/hidraw3");
  const auto ids = parseInterfaceIds(name);
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->vendorId, 0x3151);
  EXPECT_EQ(ids->productId, 0x00AF);
}

// Two entries that differ only in product id. The listener records (index, present) for every
// notification, so tests can check which entry changed and to what.
class ArrivalRemovalTest : public FindDevTest {
 protected:
  ArrivalRemovalTest() {
    entries = {keyboardEntry(), keyboardEntry()};
    entries[1].pid = 0x4011;  // its receiver
    findDev.setPresenceListener([this](std::size_t index, const DeviceEntry& entry) {
      notified.push_back({index, entry.present});
    });
  }

  std::vector<DeviceEntry> entries;
  std::vector<std::pair<std::size_t, int>> notified;
};

// The command path's arrival completes entry 1's pair; entry 0 stays absent, and only one
// notification is sent.
TEST_F(ArrivalRemovalTest, ArrivalMakesTheMatchingAbsentEntryPresent) {
  const auto [input, command] = fake->addDevice(kVendor, 0x4011, u"Gaming Keyboard", "rx");
  EXPECT_TRUE(findDev.onArrival(entries, command));
  EXPECT_EQ(entries[0].present, 0);
  EXPECT_EQ(entries[1].present, 1);
  EXPECT_EQ(notified, (std::vector<std::pair<std::size_t, int>>{{1, 1}}));
}

TEST_F(ArrivalRemovalTest, ArrivalOfAnAlreadyPresentDeviceDoesNothing) {
  const auto [input, command] = fake->addDevice(kVendor, kProduct, u"Gaming Keyboard", "cable");
  ASSERT_EQ(findDev.scan(entries[0]), 1);
  const auto readHandle = entries[0].readHandle;
  // Probes open with Access::None, so an unchanged count proves onArrival did not rescan the
  // present entry.
  const std::size_t opensBefore = fake->openCount(hid::Access::None);
  EXPECT_FALSE(findDev.onArrival(entries, input));
  EXPECT_EQ(entries[0].readHandle, readHandle);
  EXPECT_EQ(fake->openCount(hid::Access::None), opensBefore) << "no scan for a present entry";
  EXPECT_TRUE(notified.empty());
}

// The input interface arriving alone cannot complete a pair, so onArrival returns false. It
// succeeds once the command interface is listed and arrives.
TEST_F(ArrivalRemovalTest, ArrivalOfTheFirstInterfaceAloneIsNotEnough) {
  const auto input = test::fakeInterface(kVendor, kProduct, u"Gaming Keyboard", 0xFF00, 0, "slow");
  const auto command = test::fakeInterface(kVendor, kProduct, u"Gaming Keyboard", 0xFF01, 1, "slow");
  fake->add(input);
  EXPECT_FALSE(findDev.onArrival(entries, input.path));
  fake->add(command);
  EXPECT_TRUE(findDev.onArrival(entries, command.path));
  EXPECT_EQ(entries[0].present, 1);
}

// Names without parsable vendor and product ids are rejected by both handlers and leave the
// entries as they were, even though a matching device is plugged in.
TEST_F(ArrivalRemovalTest, NamesWithoutIdsAreIgnored) {
  fake->addDevice(kVendor, kProduct, u"Gaming Keyboard", "x");
  for (const char* name : {"", "\\\\?\\", "\\\\?\\HID#VID_3151", "\\\\?\\HID#VID_ZZZZ&PID_4010&MI_00"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(findDev.onArrival(entries, name));
    EXPECT_FALSE(findDev.onRemoval(entries, name));
  }
  EXPECT_EQ(entries[0].present, 0);
}

// Unplugging a device brings one removal per interface. The first must reset the entry fully:
// present 0, linkStatus 255, an empty devicePath, and both handles dropped and closed.
TEST_F(ArrivalRemovalTest, RemovalMarksTheEntryLostAndClosesItsHandles) {
  const auto [input, command] = fake->addDevice(kVendor, kProduct, u"Gaming Keyboard", "cable");
  ASSERT_EQ(findDev.scan(entries[0]), 1);
  // linkStatus is set by hand so that the reset to 255 can be seen.
  entries[0].linkStatus = 1;
  const auto readHandle = entries[0].readHandle;
  const auto writeHandle = entries[0].writeHandle;

  fake->unplug(input);  // the first of the two removal notifications
  EXPECT_TRUE(findDev.onRemoval(entries, input));
  EXPECT_EQ(entries[0].present, 0);
  EXPECT_EQ(entries[0].linkStatus, 255);
  EXPECT_TRUE(entries[0].devicePath.empty());
  EXPECT_FALSE(entries[0].readHandle || entries[0].writeHandle);
  EXPECT_FALSE(readHandle->isOpen());
  EXPECT_FALSE(writeHandle->isOpen());
  EXPECT_EQ(fake->openHandleCount(), 0u);
  EXPECT_EQ(notified, (std::vector<std::pair<std::size_t, int>>{{0, 0}}));

  fake->unplug(command);  // the second one finds nothing present
  EXPECT_FALSE(findDev.onRemoval(entries, command));
}

// With a second unit of the same model plugged in, removing one of its interfaces still rescans.
// The entry stays present with new handles, the old ones are closed, and the listener reports (0,
// 1).
TEST_F(ArrivalRemovalTest, RemovalOfAnotherUnitKeepsTheEntryPresent) {
  fake->addDevice(kVendor, kProduct, u"Gaming Keyboard", "one");
  const auto [input2, command2] = fake->addDevice(kVendor, kProduct, u"Gaming Keyboard", "two");
  ASSERT_EQ(findDev.scan(entries[0]), 1);
  const auto oldReadHandle = entries[0].readHandle;
  fake->unplug(input2);
  EXPECT_FALSE(findDev.onRemoval(entries, input2));
  EXPECT_EQ(entries[0].present, 1);
  EXPECT_TRUE(entries[0].readHandle->isOpen());
  EXPECT_FALSE(oldReadHandle->isOpen()) << "a reader blocked on the replaced handle must be let go";
  EXPECT_EQ(notified, (std::vector<std::pair<std::size_t, int>>{{0, 1}}));
}

// Removal matching does not depend on names. With no devNames and the name check off, the entry is
// still found by its ids and reset.
TEST_F(ArrivalRemovalTest, RemovalAlsoFindsEntriesWithoutProductNames) {
  entries[0].devNames.clear();
  entries[0].devCmpStr = 0;
  const auto [input, command] = fake->addDevice(kVendor, kProduct, u"Whatever", "unnamed");
  ASSERT_EQ(findDev.scan(entries[0]), 1);
  fake->unplug(command);
  EXPECT_TRUE(findDev.onRemoval(entries, command));
  EXPECT_EQ(entries[0].present, 0);
  EXPECT_EQ(entries[0].linkStatus, 255);
}

class DirectOpenTest : public FindDevTest {
 protected:
  LinkState state;
};

// directOpen stores read, write and probe handles in the state. closeOpenHandles releases all
// three and returns 1 even when nothing is left to close.
TEST_F(DirectOpenTest, OpensThePairIntoTheLinkState) {
  fake->addDevice(kVendor, kProduct, u"Gaming Mouse", "m");
  EXPECT_EQ(directOpen(system, state, kProduct, kVendor, "Gaming Mouse"), 1);
  EXPECT_EQ(state.connected, 1);
  ASSERT_TRUE(state.openReadHandle() && state.openWriteHandle());
  EXPECT_EQ(state.openReadHandle()->info().usagePage, 0xFF00);
  EXPECT_EQ(state.openWriteHandle()->info().usagePage, 0xFF01);
  EXPECT_TRUE(state.probeHandle());

  EXPECT_EQ(closeOpenHandles(state), 1);
  EXPECT_FALSE(state.openReadHandle() || state.openWriteHandle() || state.probeHandle());
  EXPECT_EQ(fake->openHandleCount(), 0u);
  EXPECT_EQ(closeOpenHandles(state), 1) << "closing twice is harmless";
}

// An empty product string skips the name check. Otherwise the product must match exactly, case
// included.
TEST_F(DirectOpenTest, ProductStringDecidesWhenGiven) {
  struct Case {
    const char* wanted;
    int expected;
  };
  for (const Case c : {Case{"", 1}, Case{"Gaming Mouse", 1}, Case{"gaming mouse", 0}, Case{"Other", 0}}) {
    SCOPED_TRACE(c.wanted);
    fake = std::make_shared<FakeHid>();
    hid::System localSystem;
    localSystem.addBackend(fake);
    fake->addDevice(kVendor, kProduct, u"Gaming Mouse", "m");
    LinkState local;
    EXPECT_EQ(directOpen(localSystem, local, kProduct, kVendor, c.wanted), c.expected);
    EXPECT_EQ(local.connected, c.expected);
    EXPECT_EQ(static_cast<bool>(local.openWriteHandle()), c.expected == 1);
  }
}

TEST_F(DirectOpenTest, NoMatchingInterfaceLeavesNoHandleAndRefusesTraffic) {
  fake->addDevice(kVendor, kProduct, u"Gaming Mouse", "m");
  ASSERT_EQ(directOpen(system, state, kProduct, kVendor, ""), 1);
  // A failed directOpen closes the handles left from the earlier successful open and clears
  // connected.
  EXPECT_EQ(directOpen(system, state, 0x9999, kVendor, ""), 0);
  EXPECT_EQ(state.connected, 0);
  EXPECT_FALSE(state.openWriteHandle() || state.openReadHandle());
  EXPECT_EQ(fake->openHandleCount(), 0u) << "the earlier open's handles are closed";

  // empty has no backend at all, so there is nothing to enumerate.
  hid::System empty;
  LinkState fresh;
  EXPECT_EQ(directOpen(empty, fresh, kProduct, kVendor, ""), 0) << "no interfaces at all";
}

// Listing the interfaces is what costs (on the bus a silent device holds it up for
// its whole deadline): a scan of the catalogue lists them once, whatever the number
// of entries, and looks closer only at interfaces with an entry's ids.
TEST_F(FindDevTest, AScanOfEveryEntryListsTheInterfacesOnce) {
  addOthers(5);
  fake->addDevice(kVendor, kProduct, u"Gaming Keyboard", "kb");
  fake->addDevice(kVendor, 0x5023, u"Mouse", "ms");
  // Four copies of the keyboard entry. Entry 0 matches the keyboard, entry 1 matches the mouse by
  // ids with the name check off, entry 2 names an absent product, and entry 3 keeps only
  // kOtherVendor.
  std::vector<DeviceEntry> entries(4, keyboardEntry());
  entries[1].pid = 0x5023;
  entries[1].devCmpStr = 0;
  entries[2].pid = 0x4016;  // not plugged in
  entries[3].vids = {kOtherVendor};
  for (auto& entry : entries) entry.present = 7;  // whatever an earlier scan left

  // Every entry must end at 1 or 0, overwriting the stale 7 whether it matched or not.
  findDev.scanAll(entries);
  EXPECT_EQ(fake->enumerateCount(), 1u);
  std::vector<int> present;
  for (const auto& entry : entries) present.push_back(entry.present);
  EXPECT_EQ(present, (std::vector<int>{1, 1, 0, 0}));
  // Two devices with two interfaces each give 4 probe opens; the five unrelated interfaces match
  // no entry's ids and are never opened.
  EXPECT_EQ(fake->openCount(hid::Access::None), 4u) << "only the two devices' interfaces are probed";
  // scanAll leaves the found pairs open, so the test closes them itself.
  for (auto& entry : entries) {
    if (entry.readHandle) entry.readHandle->close();
    if (entry.writeHandle) entry.writeHandle->close();
  }
}

}  // namespace
}  // namespace qel::device
