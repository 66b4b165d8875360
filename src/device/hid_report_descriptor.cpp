/*
 * Walks a HID report descriptor item by item, tracking the global item state (with push and pop),
 * the first usage since the last main item, and the collection nesting depth. Each top-level
 * collection opens a record tagged with that usage. Every Input, Output or Feature item inside it
 * adds reportSize × reportCount bits to the total for its report id. At the matching End
 * Collection, finish() turns the largest total of each kind into a byte length and appends the
 * record. A collection still open when the data ends or an item is cut short is dropped.
 */
#include "device/hid_report_descriptor.h"

#include <algorithm>
#include <map>
#include <optional>

namespace qel::hid {
namespace {

enum ItemType { kMain = 0, kGlobal = 1, kLocal = 2 };
enum MainTag { kInput = 8, kOutput = 9, kCollection = 10, kFeature = 11, kEndCollection = 12 };
enum GlobalTag { kUsagePage = 0, kReportSize = 7, kReportId = 8, kReportCount = 9, kPush = 10, kPop = 11 };
enum LocalTag { kUsage = 0 };

struct GlobalState {
  std::uint32_t usagePage = 0;
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint32_t reportId = 0;
};

// Bits per report id, for one kind of report of one collection.
using BitsById = std::map<std::uint32_t, std::uint64_t>;

std::uint16_t lengthInBytes(const BitsById& bits) {
  std::uint64_t longest = 0;
  for (const auto& [id, count] : bits) longest = std::max(longest, count);
  if (bits.empty()) return 0;
  // Rounds the largest bit count up to bytes and adds the report-id byte. For example, 320 bits
  // gives 40 + 1 = 41, and 504 bits gives 63 + 1 = 64. The result is capped at 0xFFFF.
  return static_cast<std::uint16_t>(std::min<std::uint64_t>((longest + 7) / 8 + 1, 0xFFFF));
}

}  // namespace

std::vector<CollectionReports> parseReportDescriptor(std::span<const std::uint8_t> descriptor) {
  struct Open {
    CollectionReports info;
    BitsById input, output, feature;
  };
  std::vector<CollectionReports> result;
  std::optional<Open> current;  // the top-level collection being read
  GlobalState global;
  std::vector<GlobalState> stack;
  bool haveUsage = false;
  std::uint32_t firstUsage = 0;  // usage page in the high half
  int depth = 0;

  // Called only while a collection is open.
  auto finish = [&] {
    current->info.inputReportLength = lengthInBytes(current->input);
    current->info.outputReportLength = lengthInBytes(current->output);
    current->info.featureReportLength = lengthInBytes(current->feature);
    result.push_back(current->info);
    current.reset();
  };

  std::size_t pos = 0;
  while (pos < descriptor.size()) {
    const std::uint8_t prefix = descriptor[pos];
    if (prefix == 0xFE) {  // long item: skip it whole
      // A long item needs at least the prefix, size and tag bytes. Its total length is those 3
      // bytes plus the data size held in the second byte.
      if (pos + 2 >= descriptor.size()) break;
      pos += 3 + descriptor[pos + 1];
      continue;
    }
    // The size code 3 means 4 data bytes. Prefix 0x75, for example, has size code 1, type (0x75 >>
    // 2) & 3 = 1 (global) and tag 7 (Report Size).
    const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (pos + 1 + size > descriptor.size()) break;
    std::uint32_t value = 0;
    // Item data is little-endian.
    for (std::size_t i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(descriptor[pos + 1 + i]) << (8 * i);
    pos += 1 + size;
    const int type = (prefix >> 2) & 3;
    const int tag = prefix >> 4;

    if (type == kGlobal) {
      switch (tag) {
        case kUsagePage:
          global.usagePage = value;
          break;
        case kReportSize:
          global.reportSize = value;
          break;
        case kReportCount:
          global.reportCount = value;
          break;
        case kReportId:
          global.reportId = value;
          break;
        case kPush:
          // Push saves the whole global state; a Pop with nothing saved is ignored.
          stack.push_back(global);
          break;
        case kPop:
          if (!stack.empty()) {
            global = stack.back();
            stack.pop_back();
          }
          break;
        default:
          break;
      }
      continue;
    }
    if (type == kLocal) {
      // A 4-byte usage carries its own usage page in the high half.
      if (tag == kUsage && !haveUsage) {
        // A short usage is combined with the current page: page 0xFF00 with usage 0x01 gives
        // 0xFF000001.
        firstUsage = size == 4 ? value : (global.usagePage << 16) | (value & 0xFFFF);
        haveUsage = true;
      }
      continue;
    }
    if (type != kMain) continue;
    switch (tag) {
      case kCollection:
        // Only the step from depth 0 to 1 opens a record; the reports of nested collections count
        // toward their top-level collection.
        if (depth++ == 0) {
          current.emplace();
          // With no usage since the last main item, the usage is 0 under the current usage page.
          const std::uint32_t usage = haveUsage ? firstUsage : global.usagePage << 16;
          current->info.usagePage = static_cast<std::uint16_t>(usage >> 16);
          current->info.usage = static_cast<std::uint16_t>(usage & 0xFFFF);
        }
        break;
      case kEndCollection:
        // An End Collection without a matching Collection is ignored.
        if (depth > 0 && --depth == 0 && current) finish();
        break;
      case kInput:
      case kOutput:
      case kFeature:
        if (current) {
          auto& bits = tag == kInput ? current->input : tag == kOutput ? current->output : current->feature;
          // Bits add up per report id; a device that declares no ids has everything under id 0.
          // Reports outside any top-level collection are dropped.
          bits[global.reportId] += std::uint64_t{global.reportSize} * global.reportCount;
        }
        break;
      default:
        break;
    }
    // Every main item clears the pending usage, including Input, Output and Feature items and
    // unrecognized tags.
    haveUsage = false;  // local items last until the next main item
  }
  return result;
}

}  // namespace qel::hid
