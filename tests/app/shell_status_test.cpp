// Status poll decoding and the connection display.

#include "app/shell_status.h"

#include <gtest/gtest.h>

namespace qel::shell {
namespace {

TEST(ShellStatus, KeyboardReadingsByEntry) {
  struct Case {
    int entry, status, battery;
    int online, percent;
    bool charging, low;
  };
  const Case cases[] = {
      {2, 1, 0xE4, 1, 100, true, false},                                      // bit 7 charging, 0x64 = 100
      {2, 1, 0xFF, 1, 100, true, false},                                      // 127 clamps to 100
      {2, 0, 0x19, 0, 25, false, true},                                       // 25 is low over the receiver
      {2, 1, 0x1A, 1, 26, false, false}, {1, 0, 0xE4, 1, 100, false, false},  // on the cable: online, no charging flag
      {1, 1, 0x14, 1, 20, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.entry << " status " << c.status << " battery " << c.battery);
    const StatusReading reading = decodeKeyboardStatus(c.entry, c.status, c.battery);
    EXPECT_EQ(reading.online, c.online);
    EXPECT_EQ(reading.percent, c.percent);
    EXPECT_EQ(reading.charging, c.charging);
    EXPECT_EQ(reading.low, c.low);
  }
}

TEST(ShellStatus, LowBatteryThresholdsDifferOverBluetooth) {
  EXPECT_TRUE(isLowBattery(25, false));
  EXPECT_FALSE(isLowBattery(26, false));
  EXPECT_FALSE(isLowBattery(25, true));
  EXPECT_FALSE(isLowBattery(21, true));
  EXPECT_TRUE(isLowBattery(20, true));
}

TEST(ShellStatus, MouseOnItsCableIsOnline) {
  EXPECT_EQ(decodeMouseStatus(true, 0, 0x50).online, 1);
  EXPECT_EQ(decodeMouseStatus(false, 0, 0x50).online, 0);
  EXPECT_TRUE(decodeMouseStatus(false, 1, 0x80).charging);
  EXPECT_FALSE(decodeMouseStatus(true, 1, 0x80).charging);
}

TEST(ShellStatus, ConnectionImages) {
  struct Case {
    int entry;
    bool bluetooth;
    int online;
    std::string image;
    std::optional<bool> inCharge;
  };
  const Case cases[] = {
      {1, false, 1, "res/Home/UsbConnect.png", true},
      {1, false, 0, "res/Home/UsbConnect.png", false},
      {1, true, 1, "res/Home/bluetooth.png", std::nullopt},
      {2, false, 1, "res/Home/2.4GConnect.png", std::nullopt},
      {2, false, 0, "res/Home/2.4GNoConnect.png", std::nullopt},
      {2, true, 0, "res/Home/bluetooth.png", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const ConnectionDisplay display = connectionDisplay(c.entry, c.bluetooth, c.online);
    EXPECT_EQ(display.image, c.image);
    EXPECT_EQ(display.inChargeShown, c.inCharge);
  }
}

// The home page's cards: a present device shows its cable or the receiver until a
// poll says more; a mouse behind a receiver that does not answer shows it lost.
TEST(ShellStatus, CardImages) {
  EXPECT_EQ(listConnectionImage(true), "res/Home/UsbConnect.png");
  EXPECT_EQ(listConnectionImage(false), "res/Home/2.4GConnect.png");
  struct Case {
    bool cable;
    int online;
    std::string image;
  };
  const Case cases[] = {
      {true, 0, "res/Home/UsbConnect.png"},     {true, 1, "res/Home/UsbConnect.png"},
      {false, 1, "res/Home/2.4GConnect.png"},   {false, 0, "res/Home/2.4GNoConnect.png"},
      {false, 2, "res/Home/2.4GNoConnect.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cable) + " " + std::to_string(c.online));
    EXPECT_EQ(mouseConnectionImage(c.cable, c.online), c.image);
  }
}

}  // namespace
}  // namespace qel::shell
