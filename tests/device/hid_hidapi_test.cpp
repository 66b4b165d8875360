#include "device/hid_hidapi.h"

#include <gtest/gtest.h>

#include "device/hid_report_descriptor.h"

namespace qel::hid {

void PrintTo(const CollectionReports& c, std::ostream* out) {
  *out << std::hex << c.usagePage << ":" << c.usage << std::dec << " in " << c.inputReportLength << " out "
       << c.outputReportLength << " feature " << c.featureReportLength;
}

namespace {

// The two vendor collections of a keyboard: input reports (id 5, 63 bytes) and
// commands (id 6, 40 bytes, feature and output).
const std::vector<std::uint8_t> kVendorPair = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x05, 0x15, 0x00, 0x26,
                                               0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F, 0x09, 0x01, 0x81, 0x02, 0xC0, 0x06,
                                               0x01, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x06, 0x75, 0x08, 0x95, 0x28,
                                               0x09, 0x01, 0xB1, 0x02, 0x09, 0x01, 0x91, 0x02, 0xC0};

// A boot keyboard: no report ids, 8 input bytes and 1 output byte.
const std::vector<std::uint8_t> kBootKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0};

// A 4-byte usage naming its page, a nested collection, several report ids of
// different lengths, and push/pop of the report size.
const std::vector<std::uint8_t> kMixed = {0x0B, 0x02, 0x00, 0x00, 0xFF,                    // usage FF00:0002
                                          0xA1, 0x01,                                      // collection
                                          0x85, 0x01, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02,  // id 1: 4 bytes in
                                          0xA4, 0x75, 0x10, 0x95, 0x08,                    // push; 8 x 16 bits
                                          0xA1, 0x02, 0x85, 0x02, 0x81, 0x02, 0xC0,        // nested: id 2, 16 bytes in
                                          0xB4,                                            // pop: 8 bits again
                                          0x85, 0x03, 0x95, 0x02, 0xB1, 0x02,              // id 3: 2 bytes feature
                                          0xFE, 0x02, 0x10, 0xAA, 0xBB,                    // a long item, skipped
                                          0xC0};

TEST(ReportDescriptor, CountsTheLongestReportOfEachCollection) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> descriptor;
    std::vector<CollectionReports> expected;
  };
  const Case cases[] = {
      {"vendor pair", kVendorPair, {{0xFF00, 1, 64, 0, 0}, {0xFF01, 1, 0, 41, 41}}},
      {"boot keyboard", kBootKeyboard, {{0x0001, 6, 9, 2, 0}}},
      {"mixed", kMixed, {{0xFF00, 2, 17, 0, 3}}},
      {"truncated inside the second collection",
       std::vector<std::uint8_t>(kVendorPair.begin(), kVendorPair.begin() + 36),
       {{0xFF00, 1, 64, 0, 0}}},
      {"item cut short", {0x06, 0x00}, {}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseReportDescriptor(c.descriptor), c.expected) << c.what;
}

TEST(HidapiBackend, OwnsHidrawNodesAndRefusesUnknownPaths) {
  HidapiBackend backend;
  EXPECT_TRUE(backend.owns("/dev/hidraw3"));
  EXPECT_FALSE(backend.owns("\\\\?\\HID#VID_1234&PID_5678&MI_00&COL_01#x"));
  EXPECT_FALSE(backend.open("/dev/hidraw-none", Access::Read));
  for (const auto& info : backend.enumerate()) {
    EXPECT_TRUE(backend.owns(info.path)) << info.path;
    EXPECT_GT(info.inputReportLength + info.featureReportLength, 0) << info.path;
  }
}

}  // namespace
}  // namespace qel::hid
