#include "knowledge/key_scan_codes.h"

#include <gtest/gtest.h>

#include "knowledge/key_translator.h"

namespace qel {
namespace {

TEST(KeyScanCodes, UsagesFollowThePublishedTranslationWithTheProgramsExceptions) {
  struct Case {
    std::uint32_t usage;
    std::uint32_t scan;
  };
  const Case cases[] = {
      {0x04, 0x1E},    // a
      {0x1D, 0x2C},    // z
      {0x27, 0x0B},    // 0
      {0x31, 0x2B},    // backslash
      {0x32, 0x2B},    // non-US # shares the key
      {0x44, 0x57},    // F11
      {0x46, 0xE037},  // Print Screen
      {0x48, 0x45},    // Pause: one byte, not the E1 sequence
      {0x4F, 0xE04D},  // right arrow
      {0x53, 0xE045},  // Num Lock as an extended key
      {0x54, 0xE035},  // keypad /
      {0x58, 0xE01C},  // keypad Enter
      {0x64, 0x56},    // non-US backslash
      {0x65, 0xE05D},  // App
      {0x85, 0x7E},    // keypad comma
      {0x87, 0x73},    // international 1
      {0xE0, 0x1D},    // left Control
      {0xE3, 0xE05B},  // left GUI
      {0xE5, 0xE036},  // right Shift
      {0xE7, 0xE05C},  // right GUI
      {0xF1, 0xF0},    // the program's own codes: the mouse buttons
      {0xF2, 0xF2},   {0xF3, 0xF1}, {0x00, 0xFF}, {0x03, 0xFF}, {0x66, 0xFF},  // Power has no scan code
      {0x86, 0xFF},   {0xB5, 0xFF}, {0xE8, 0xFF}, {0xFF, 0xFF}, {0x104, 0xFF}, {0xFFFFFFFF, 0xFF},
  };
  MacVkAndText keys(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.usage);
    EXPECT_EQ(usageToScanCode(c.usage), c.scan);
    EXPECT_EQ(keys.UsageToScan(c.usage), c.scan);
  }
}

TEST(KeyScanCodes, KeyCodeUsesOnlyItsLowByte) {
  EXPECT_EQ(keyCodeToScanCode(0x04), 0x1Eu);
  EXPECT_EQ(keyCodeToScanCode(0x104), 0x1Eu);
  EXPECT_EQ(keyCodeToScanCode(0x1F1), 0xF0u);
  EXPECT_EQ(keyCodeToScanCode(0x12C), 0x39u);  // 0x2C, Space
  EXPECT_EQ(keyCodeToScanCode(0x1FF), 0xFFu);
}

TEST(KeyScanCodes, ScanToUsageInvertsTheList) {
  MacVkAndText keys(nullptr);
  for (const auto& row : usageScanCodes()) {
    if (row.usage == 50) continue;  // shares 0x2B with 49
    SCOPED_TRACE(row.usage);
    EXPECT_EQ(scanCodeToUsage(row.scanCode), row.usage);
    EXPECT_EQ(keys.ScanToUsage(row.scanCode), row.usage);
  }
  EXPECT_EQ(scanCodeToUsage(0x2B), 49u);
  for (std::uint32_t scan : {0x00u, 0x36u, 0x54u, 0x55u, 0x59u, 0xE0FFu, 0xE036u + 0x100u, 0x1FFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(scan);
    EXPECT_EQ(scanCodeToUsage(scan), kNoUsage);
  }
  EXPECT_EQ(scanCodeToUsage(0xE036), 229u);
}

TEST(KeyScanCodes, FixedNamesAreSortedAndFoundByScanCode) {
  const auto names = scanCodeNames();
  for (std::size_t i = 1; i < names.size(); ++i) EXPECT_LT(names[i - 1].scanCode, names[i].scanCode);
  EXPECT_EQ(scanCodeTableName(0x53), "Num .");
  EXPECT_EQ(scanCodeTableName(0x7E), "Num .");
  EXPECT_EQ(scanCodeTableName(0xE050), "↓");
  EXPECT_EQ(scanCodeTableName(0xE05D), "App");
  EXPECT_EQ(scanCodeTableName(0x36), std::nullopt);
  EXPECT_EQ(scanCodeTableName(0x1E), std::nullopt);
}

}  // namespace
}  // namespace qel
