/*
 * Works out key names once per shared translator state and reads them from a map. names() fills
 * that map on first use: the layout's upper-cased characters go in first, then the fixed scan-code
 * names. Usage and scan-code conversions pass straight to the fixed tables and need no layout.
 */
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

MacVkAndText::MacVkAndText() : lazy_(std::make_shared<Lazy>()) { lazy_->sessionLayout = true; }

MacVkAndText::MacVkAndText(std::shared_ptr<const KeyboardLayout> layout) : lazy_(std::make_shared<Lazy>()) {
  lazy_->names.layout = std::move(layout);
}

const MacVkAndText::Names& MacVkAndText::names() const {
  // call_once makes concurrent first callers wait for a single filling, and copies that share
  // lazy_ fill it only once.
  std::call_once(lazy_->once, [lazy = lazy_.get()] {
    Names& names = lazy->names;
    if (lazy->sessionLayout) names.layout = KeyboardLayout::current();
    if (const auto& layout = names.layout) {
      for (std::uint32_t scan : layout->scanCodesWithCharacters())
        if (!namedByTable(scan)) names.byScan.emplace(scan, upperCaseCharacter(layout->character(scan)));
    }
    // emplace never replaces an entry. Where the layout already named a scan code, its character
    // stays and the fixed name is dropped. The keys in kKeysNamedByTable were skipped above, so
    // their fixed names do get in.
    for (const auto& row : scanCodeNames()) names.byScan.emplace(row.scanCode, std::string(row.name));
  });
  return lazy_->names;
}

const std::shared_ptr<const KeyboardLayout>& MacVkAndText::layout() const { return names().layout; }

std::uint32_t MacVkAndText::UsageToScan(std::uint32_t usage) const { return usageToScanCode(usage); }

std::uint32_t MacVkAndText::ScanToUsage(std::uint32_t scan) const { return scanCodeToUsage(scan); }

const std::string& MacVkAndText::KeyName(std::uint32_t scan) const {
  // A function-local static, so the reference returned for a missing code outlives every
  // translator.
  static const std::string unknown(kUnknownKeyName);
  const auto& byScan = names().byScan;
  const auto found = byScan.find(scan);
  return found == byScan.end() ? unknown : found->second;
}

}  // namespace qel
