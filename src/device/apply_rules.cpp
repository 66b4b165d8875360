/*
 * Small pure functions shared by the keyboard and mouse apply runs.
 */
#include "device/apply_rules.h"

#include <algorithm>

namespace qel::device {

int applyWriteCount(int writeTimes, bool singleTry) { return singleTry ? 1 : std::max(writeTimes, 1); }

bool stampsMatch(std::uint16_t fileStamp, std::optional<std::uint16_t> deviceStamp) {
  return fileStamp != 0 && deviceStamp && *deviceStamp == fileStamp;
}

// Swaps the low and high bytes and drops the top one: 0x00112233 becomes 0x00332211.
std::uint32_t deviceColour(std::uint32_t rgb) { return (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu); }

}  // namespace qel::device
