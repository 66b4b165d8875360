// Status poll decoding and the connection display.

#include "app/shell_status.h"

#include <gtest/gtest.h>

namespace qel::shell {
namespace {

// The one rule every card and poll follows: a receiver's status byte says whether the
// device behind it is reachable; the charging mark needs a reply that carries the flag
// (not a cable's) from a device that is online.
TEST(ShellStatus, OnlineAndChargingMarkByLinkAndReply) {
  // Each row pairs a link kind with a raw status byte and battery byte, and gives the online and
  // charging marks they must produce; every row is checked three ways below.
  struct Case {
    LinkKind kind;
    int status, battery;
    bool online, charging;
  };
  // Over the cable the device is online whatever the status byte, and no cable row shows charging.
  // Over the receiver, statuses 1 and 3 are online and 0 and 2 are not, and charging needs bit 7
  // of the battery byte: 0xE4 or 0x80 yes, 0x50 no. Over Bluetooth, status 0 is still online.
  const Case cases[] = {
      {LinkKind::cable, 1, 0x50, true, false},     {LinkKind::cable, 0, 0xE4, true, false},
      {LinkKind::cable, 1, 0xE4, true, false},     {LinkKind::receiver, 1, 0x50, true, false},
      {LinkKind::receiver, 1, 0xE4, true, true},   {LinkKind::receiver, 0, 0xE4, false, false},
      {LinkKind::receiver, 0, 0x50, false, false}, {LinkKind::receiver, 2, 0xE4, false, false},
      {LinkKind::receiver, 3, 0x80, true, true},   {LinkKind::bluetooth, 0, 0xE4, true, true},
      {LinkKind::bluetooth, 1, 0x64, true, false},
  };
  for (const Case& c : cases) {
    // The kind is printed as its number so a failing row can be found in the table.
    SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << " status " << c.status << " battery "
                                    << c.battery);
    const LinkShown shown = linkShown(c.kind, c.status, c.battery);
    EXPECT_EQ(shown.online, c.online);
    EXPECT_EQ(shown.charging, c.charging);
    // A poll's reading and the connection display say the same.
    const StatusReading reading = decodeStatus(c.kind, c.status, c.battery);
    // decodeStatus gives online as an int, so the expected bool is mapped to 1 or 0.
    EXPECT_EQ(reading.online, c.online ? 1 : 0);
    EXPECT_EQ(reading.charging, c.charging);
    // connectionDisplay is fed the linkShown result, so its linked and charge marks must agree
    // with both checks above.
    const ConnectionDisplay display = connectionDisplay(c.kind, shown);
    EXPECT_EQ(display.linked, c.online);
    EXPECT_EQ(display.inChargeShown, c.charging);
  }
}

TEST(ShellStatus, KeyboardReadingsByEntry) {
  struct Case {
    int entry, status, battery;
    int online, percent;
    bool charging, low;
  };
  // Entry 1 is the cable keyboard and entry 2 its receiver, chosen through keyboardLinkKind with
  // Bluetooth off. The percent is the low seven bits of the battery byte, capped at 100.
  const Case cases[] = {
      {2, 1, 0xE4, 1, 100, true, false},                                      // bit 7 charging, 0x64 = 100
      {2, 1, 0xFF, 1, 100, true, false},                                      // 127 clamps to 100
      {2, 0, 0x19, 0, 25, false, true},                                       // 25 is low over the receiver
      {2, 1, 0x1A, 1, 26, false, false}, {1, 0, 0xE4, 1, 100, false, false},  // on the cable: online, no charging flag
      {1, 1, 0x14, 1, 20, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.entry << " status " << c.status << " battery " << c.battery);
    const StatusReading reading = decodeStatus(keyboardLinkKind(c.entry, false), c.status, c.battery);
    EXPECT_EQ(reading.online, c.online);
    EXPECT_EQ(reading.percent, c.percent);
    EXPECT_EQ(reading.charging, c.charging);
    EXPECT_EQ(reading.low, c.low);
  }
}

TEST(ShellStatus, LowBatteryThresholdsDifferOverBluetooth) {
  // The low mark takes 25 off Bluetooth but only 20 over Bluetooth, so 21 to 25 are low only off
  // Bluetooth.
  EXPECT_TRUE(isLowBattery(25, false));
  EXPECT_FALSE(isLowBattery(26, false));
  EXPECT_FALSE(isLowBattery(25, true));
  EXPECT_FALSE(isLowBattery(21, true));
  EXPECT_TRUE(isLowBattery(20, true));
}

TEST(ShellStatus, MouseOnItsCableIsOnline) {
  // With true the mouse reads online at status 0 and never charging; with false it reads like the
  // receiver rows, offline at status 0 and charging at status 1 with bit 7 set.
  EXPECT_EQ(decodeStatus(usbLinkKind(true), 0, 0x50).online, 1);
  EXPECT_EQ(decodeStatus(usbLinkKind(false), 0, 0x50).online, 0);
  EXPECT_TRUE(decodeStatus(usbLinkKind(false), 1, 0x80).charging);
  EXPECT_FALSE(decodeStatus(usbLinkKind(true), 1, 0x80).charging);
}

TEST(ShellStatus, ConnectionImages) {
  struct Case {
    LinkKind kind;
    bool online;
    std::string image;
  };
  // The cable keeps one image online or not, while the receiver's image changes with the link.
  const Case cases[] = {
      {LinkKind::cable, true, "res/Home/UsbConnect.png"},        {LinkKind::cable, false, "res/Home/UsbConnect.png"},
      {LinkKind::bluetooth, true, "res/Home/bluetooth.png"},     {LinkKind::receiver, true, "res/Home/2.4GConnect.png"},
      {LinkKind::receiver, false, "res/Home/2.4GNoConnect.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    EXPECT_EQ(linkImage(c.kind, c.online), c.image);
    // With charging left false, the display's image must equal linkImage for the same kind and
    // online state.
    EXPECT_EQ(connectionDisplay(c.kind, {c.online, false}).image, c.image);
  }
  EXPECT_EQ(keyboardLinkKind(1, false), LinkKind::cable);
  EXPECT_EQ(keyboardLinkKind(2, false), LinkKind::receiver);
  // The second argument turns entry 2 from the receiver into Bluetooth.
  EXPECT_EQ(keyboardLinkKind(2, true), LinkKind::bluetooth);
}

}  // namespace
}  // namespace qel::shell
