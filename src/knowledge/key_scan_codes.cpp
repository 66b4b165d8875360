/*
 * Holds the fixed usage-to-scan-code list and the fixed scan-code names, and answers lookups in
 * both directions. At compile time makeLookup turns the list into two flat arrays: one is indexed
 * by usage, the other by the folded index that scanIndex gives. Each conversion is then a bounds
 * check and one array read. Names are found by binary search over the name list, so that list must
 * stay sorted by scan code.
 */
#include "knowledge/key_scan_codes.h"

#include <algorithm>
#include <array>

namespace qel {
namespace {

// Each usage must be below 0x100 to fit scanByUsage. Each scan code must be below 0x100 or of the
// form 0xE0xx so that scanIndex can fold it. When rows share a scan code, their order decides: the
// earlier usage wins the reverse lookup.
constexpr UsageScanCode kUsageScanCodes[] = {
    {.usage = 0x04, .scanCode = 0x1E},   {.usage = 0x05, .scanCode = 0x30},   {.usage = 0x06, .scanCode = 0x2E},
    {.usage = 0x07, .scanCode = 0x20},   {.usage = 0x08, .scanCode = 0x12},   {.usage = 0x09, .scanCode = 0x21},
    {.usage = 0x0A, .scanCode = 0x22},   {.usage = 0x0B, .scanCode = 0x23},   {.usage = 0x0C, .scanCode = 0x17},
    {.usage = 0x0D, .scanCode = 0x24},   {.usage = 0x0E, .scanCode = 0x25},   {.usage = 0x0F, .scanCode = 0x26},
    {.usage = 0x10, .scanCode = 0x32},   {.usage = 0x11, .scanCode = 0x31},   {.usage = 0x12, .scanCode = 0x18},
    {.usage = 0x13, .scanCode = 0x19},   {.usage = 0x14, .scanCode = 0x10},   {.usage = 0x15, .scanCode = 0x13},
    {.usage = 0x16, .scanCode = 0x1F},   {.usage = 0x17, .scanCode = 0x14},   {.usage = 0x18, .scanCode = 0x16},
    {.usage = 0x19, .scanCode = 0x2F},   {.usage = 0x1A, .scanCode = 0x11},   {.usage = 0x1B, .scanCode = 0x2D},
    {.usage = 0x1C, .scanCode = 0x15},   {.usage = 0x1D, .scanCode = 0x2C},   {.usage = 0x1E, .scanCode = 0x02},
    {.usage = 0x1F, .scanCode = 0x03},   {.usage = 0x20, .scanCode = 0x04},   {.usage = 0x21, .scanCode = 0x05},
    {.usage = 0x22, .scanCode = 0x06},   {.usage = 0x23, .scanCode = 0x07},   {.usage = 0x24, .scanCode = 0x08},
    {.usage = 0x25, .scanCode = 0x09},   {.usage = 0x26, .scanCode = 0x0A},   {.usage = 0x27, .scanCode = 0x0B},
    {.usage = 0x28, .scanCode = 0x1C},   {.usage = 0x29, .scanCode = 0x01},   {.usage = 0x2A, .scanCode = 0x0E},
    {.usage = 0x2B, .scanCode = 0x0F},   {.usage = 0x2C, .scanCode = 0x39},   {.usage = 0x2D, .scanCode = 0x0C},
    {.usage = 0x2E, .scanCode = 0x0D},   {.usage = 0x2F, .scanCode = 0x1A},   {.usage = 0x30, .scanCode = 0x1B},
    {.usage = 0x31, .scanCode = 0x2B},   {.usage = 0x32, .scanCode = 0x2B},   {.usage = 0x33, .scanCode = 0x27},
    {.usage = 0x34, .scanCode = 0x28},   {.usage = 0x35, .scanCode = 0x29},   {.usage = 0x36, .scanCode = 0x33},
    {.usage = 0x37, .scanCode = 0x34},   {.usage = 0x38, .scanCode = 0x35},   {.usage = 0x39, .scanCode = 0x3A},
    {.usage = 0x3A, .scanCode = 0x3B},   {.usage = 0x3B, .scanCode = 0x3C},   {.usage = 0x3C, .scanCode = 0x3D},
    {.usage = 0x3D, .scanCode = 0x3E},   {.usage = 0x3E, .scanCode = 0x3F},   {.usage = 0x3F, .scanCode = 0x40},
    {.usage = 0x40, .scanCode = 0x41},   {.usage = 0x41, .scanCode = 0x42},   {.usage = 0x42, .scanCode = 0x43},
    {.usage = 0x43, .scanCode = 0x44},   {.usage = 0x44, .scanCode = 0x57},   {.usage = 0x45, .scanCode = 0x58},
    {.usage = 0x46, .scanCode = 0xE037}, {.usage = 0x47, .scanCode = 0x46},   {.usage = 0x48, .scanCode = 0x45},
    {.usage = 0x49, .scanCode = 0xE052}, {.usage = 0x4A, .scanCode = 0xE047}, {.usage = 0x4B, .scanCode = 0xE049},
    {.usage = 0x4C, .scanCode = 0xE053}, {.usage = 0x4D, .scanCode = 0xE04F}, {.usage = 0x4E, .scanCode = 0xE051},
    {.usage = 0x4F, .scanCode = 0xE04D}, {.usage = 0x50, .scanCode = 0xE04B}, {.usage = 0x51, .scanCode = 0xE050},
    {.usage = 0x52, .scanCode = 0xE048}, {.usage = 0x53, .scanCode = 0xE045}, {.usage = 0x54, .scanCode = 0xE035},
    {.usage = 0x55, .scanCode = 0x37},   {.usage = 0x56, .scanCode = 0x4A},   {.usage = 0x57, .scanCode = 0x4E},
    {.usage = 0x58, .scanCode = 0xE01C}, {.usage = 0x59, .scanCode = 0x4F},   {.usage = 0x5A, .scanCode = 0x50},
    {.usage = 0x5B, .scanCode = 0x51},   {.usage = 0x5C, .scanCode = 0x4B},   {.usage = 0x5D, .scanCode = 0x4C},
    {.usage = 0x5E, .scanCode = 0x4D},   {.usage = 0x5F, .scanCode = 0x47},   {.usage = 0x60, .scanCode = 0x48},
    {.usage = 0x61, .scanCode = 0x49},   {.usage = 0x62, .scanCode = 0x52},   {.usage = 0x63, .scanCode = 0x53},
    {.usage = 0x64, .scanCode = 0x56},   {.usage = 0x65, .scanCode = 0xE05D}, {.usage = 0x85, .scanCode = 0x7E},
    {.usage = 0x87, .scanCode = 0x73},   {.usage = 0xE0, .scanCode = 0x1D},   {.usage = 0xE1, .scanCode = 0x2A},
    {.usage = 0xE2, .scanCode = 0x38},   {.usage = 0xE3, .scanCode = 0xE05B}, {.usage = 0xE4, .scanCode = 0xE01D},
    {.usage = 0xE5, .scanCode = 0xE036}, {.usage = 0xE6, .scanCode = 0xE038}, {.usage = 0xE7, .scanCode = 0xE05C},
    {.usage = 0xF1, .scanCode = 0xF0},   {.usage = 0xF2, .scanCode = 0xF2},   {.usage = 0xF3, .scanCode = 0xF1},
};

// Must stay in ascending scan-code order, with the extended 0xE0xx rows after the plain ones.
// scanCodeTableName binary-searches this list and would miss entries that are out of order.
constexpr ScanCodeName kScanCodeNames[] = {
    {.scanCode = 0x01, .name = "Escape"},
    {.scanCode = 0x0E, .name = "BackSpace"},
    {.scanCode = 0x0F, .name = "Tab"},
    {.scanCode = 0x1C, .name = "Enter"},
    {.scanCode = 0x1D, .name = "L-Ctrl"},
    {.scanCode = 0x2A, .name = "L-Shift"},
    {.scanCode = 0x35, .name = "/"},
    {.scanCode = 0x37, .name = "Num *"},
    {.scanCode = 0x38, .name = "LAlt-Option"},
    {.scanCode = 0x39, .name = "Space"},
    {.scanCode = 0x3A, .name = "Caps Lock"},
    {.scanCode = 0x3B, .name = "F1"},
    {.scanCode = 0x3C, .name = "F2"},
    {.scanCode = 0x3D, .name = "F3"},
    {.scanCode = 0x3E, .name = "F4"},
    {.scanCode = 0x3F, .name = "F5"},
    {.scanCode = 0x40, .name = "F6"},
    {.scanCode = 0x41, .name = "F7"},
    {.scanCode = 0x42, .name = "F8"},
    {.scanCode = 0x43, .name = "F9"},
    {.scanCode = 0x44, .name = "F10"},
    {.scanCode = 0x45, .name = "Pause"},
    {.scanCode = 0x46, .name = "Scroll Lock"},
    {.scanCode = 0x47, .name = "Num 7"},
    {.scanCode = 0x48, .name = "Num 8"},
    {.scanCode = 0x49, .name = "Num 9"},
    {.scanCode = 0x4A, .name = "Num -"},
    {.scanCode = 0x4B, .name = "Num 4"},
    {.scanCode = 0x4C, .name = "Num 5"},
    {.scanCode = 0x4D, .name = "Num 6"},
    {.scanCode = 0x4E, .name = "Num +"},
    {.scanCode = 0x4F, .name = "Num 1"},
    {.scanCode = 0x50, .name = "Num 2"},
    {.scanCode = 0x51, .name = "Num 3"},
    {.scanCode = 0x52, .name = "Num 0"},
    {.scanCode = 0x53, .name = "Num ."},
    {.scanCode = 0x57, .name = "F11"},
    {.scanCode = 0x58, .name = "F12"},
    {.scanCode = 0x7E, .name = "Num ."},
    {.scanCode = 0xF0, .name = "Left Click"},
    {.scanCode = 0xF1, .name = "Right Click"},
    {.scanCode = 0xF2, .name = "Middle Click"},
    {.scanCode = 0xE01C, .name = "Num Enter"},
    {.scanCode = 0xE01D, .name = "R-Ctrl"},
    {.scanCode = 0xE035, .name = "Num /"},
    {.scanCode = 0xE036, .name = "R-Shift"},
    {.scanCode = 0xE037, .name = "Print Screen"},
    {.scanCode = 0xE038, .name = "RAlt-Option"},
    {.scanCode = 0xE045, .name = "Num Lock"},
    {.scanCode = 0xE047, .name = "Home"},
    {.scanCode = 0xE048, .name = "↑"},
    {.scanCode = 0xE049, .name = "Page Up"},
    {.scanCode = 0xE04B, .name = "←"},
    {.scanCode = 0xE04D, .name = "→"},
    {.scanCode = 0xE04F, .name = "End"},
    {.scanCode = 0xE050, .name = "↓"},
    {.scanCode = 0xE051, .name = "Page Down"},
    {.scanCode = 0xE052, .name = "Insert"},
    {.scanCode = 0xE053, .name = "Delete"},
    {.scanCode = 0xE05B, .name = "Win-Command"},
    {.scanCode = 0xE05C, .name = "R-Win"},
    {.scanCode = 0xE05D, .name = "App"},
};

constexpr std::uint32_t kExtendedPrefix = 0xE000;

// Scan codes below 0x100 and extended ones (0xE000 … 0xE0FF) as one index.
constexpr std::optional<std::size_t> scanIndex(std::uint32_t scanCode) {
  // Plain codes index themselves, 0 … 0xFF.
  if (scanCode < 0x100) return scanCode;
  // An extended code lands after the plain ones: 0xE01D gives 0x11D, which stays below 0x200, the
  // size of usageByScan. Any other high byte has no index; 0x1234, for example, masks to 0x1200.
  if ((scanCode & 0xFF00) == kExtendedPrefix) return 0x100 + (scanCode & 0xFF);
  return std::nullopt;
}

// The list's two directions as flat arrays: scanByUsage covers usages 0 … 0xFF, and usageByScan
// covers the 0x200 folded scan indexes.
struct Lookup {
  std::array<std::uint32_t, 0x100> scanByUsage{};
  std::array<std::uint32_t, 0x200> usageByScan{};
};

constexpr Lookup makeLookup() {
  Lookup lookup;
  // Both arrays start filled with the "none" markers, so a usage or scan code absent from the list
  // reads as kNoScanCode or kNoUsage.
  lookup.scanByUsage.fill(kNoScanCode);
  lookup.usageByScan.fill(kNoUsage);
  for (const auto& row : kUsageScanCodes) {
    // The row for usage 0x47 stores scan code 0x46 here, and the lines below store usage 0x47 at
    // index 0x46.
    lookup.scanByUsage[row.usage] = row.scanCode;
    // The first usage of a shared scan code wins (0x2B gives 49, not 50).
    auto& usage = lookup.usageByScan[*scanIndex(row.scanCode)];
    if (usage == kNoUsage) usage = row.usage;
  }
  return lookup;
}

// Built while compiling, so no lookup pays for the setup and no initialization order between files
// matters.
constexpr Lookup kLookup = makeLookup();

}  // namespace

// A view of the static list, valid for the whole run.
std::span<const UsageScanCode> usageScanCodes() { return kUsageScanCodes; }

std::uint32_t usageToScanCode(std::uint32_t usage) {
  // Usages of 0x100 and up fall outside the array and give kNoScanCode instead of reading past it.
  // A usage in range but missing from the list also gives kNoScanCode, from the fill.
  return usage < kLookup.scanByUsage.size() ? kLookup.scanByUsage[usage] : kNoScanCode;
}

std::uint32_t scanCodeToUsage(std::uint32_t scanCode) {
  const auto index = scanIndex(scanCode);
  // Extended codes go through the same folding: 0xE01D reads index 0x11D, which makeLookup set to
  // usage 0xE4.
  return index ? kLookup.usageByScan[*index] : kNoUsage;
}

// The higher bits are dropped first: 0x12F reads as usage 0x2F and gives scan code 0x1A, the same
// as 0x2F would.
std::uint32_t keyCodeToScanCode(KeyCode code) { return usageToScanCode(code & 0xFF); }

std::span<const ScanCodeName> scanCodeNames() { return kScanCodeNames; }

std::optional<std::string_view> scanCodeTableName(std::uint32_t scanCode) {
  // lower_bound returns the first row whose scan code is not below the one asked for.
  const auto found = std::lower_bound(std::begin(kScanCodeNames), std::end(kScanCodeNames), scanCode,
                                      [](const ScanCodeName& row, std::uint32_t key) { return row.scanCode < key; });
  // When the code is missing, lower_bound lands on the next larger row. The equality check is what
  // tells 0x54, which has no name, apart from 0x57, found after it.
  if (found == std::end(kScanCodeNames) || found->scanCode != scanCode) return std::nullopt;
  return found->name;
}

}  // namespace qel
