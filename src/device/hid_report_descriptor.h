#pragma once
// Report lengths from a HID report descriptor, per top-level collection, counted
// as the platform's HID capabilities count them: the longest report of each kind
// in bytes, plus one byte for the report id (also when the device uses none).
// hidraw gives the descriptor but not these lengths.

#include <cstdint>
#include <span>
#include <vector>

namespace qel::hid {

struct CollectionReports {
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  std::uint16_t inputReportLength = 0;  // 0 when the collection has no such report
  std::uint16_t outputReportLength = 0;
  std::uint16_t featureReportLength = 0;

  bool operator==(const CollectionReports&) const = default;
};

// In descriptor order. A truncated or malformed descriptor yields the
// collections read up to the fault.
std::vector<CollectionReports> parseReportDescriptor(std::span<const std::uint8_t> descriptor);

}  // namespace qel::hid
