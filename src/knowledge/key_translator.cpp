#include "knowledge/key_translator.h"

#include <algorithm>
#include <array>

#include "knowledge/key_codes.h"
#include "knowledge/key_scan_codes.h"

namespace qel {
namespace {

// Keys that keep their fixed name although the layout types a character on them.
constexpr std::array<std::uint32_t, 10> kKeysNamedByTable = {
    0x4E,    // keypad "+"
    0x37,    // keypad "*"
    0x4A,    // keypad "-"
    0x0F,    // Tab
    0x1C,    // Enter
    0x01,    // Escape
    0x39,    // Space
    0x0E,    // Backspace
    0x46,    // Scroll Lock
    0xE037,  // Print Screen
};

bool namedByTable(std::uint32_t scan) {
  return std::find(kKeysNamedByTable.begin(), kKeysNamedByTable.end(), scan) != kKeysNamedByTable.end();
}

}  // namespace

MacVkAndText::MacVkAndText() : MacVkAndText(KeyboardLayout::current()) {}

MacVkAndText::MacVkAndText(std::shared_ptr<const KeyboardLayout> layout) : layout_(std::move(layout)) {
  if (layout_) {
    for (std::uint32_t scan : layout_->scanCodesWithCharacters())
      if (!namedByTable(scan)) names_.emplace(scan, upperCaseCharacter(layout_->character(scan)));
  }
  for (const auto& row : scanCodeNames()) names_.emplace(row.scanCode, std::string(row.name));
}

std::uint32_t MacVkAndText::UsageToScan(std::uint32_t usage) const { return usageToScanCode(usage); }

std::uint32_t MacVkAndText::ScanToUsage(std::uint32_t scan) const { return scanCodeToUsage(scan); }

const std::string& MacVkAndText::KeyName(std::uint32_t scan) const {
  static const std::string unknown(kUnknownKeyName);
  const auto found = names_.find(scan);
  return found == names_.end() ? unknown : found->second;
}

}  // namespace qel
