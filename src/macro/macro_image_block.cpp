/*
 * Lays a MacroData out as the fixed-size byte block of the macro command record and reads such a
 * block back. Both directions use the same offset constants and the same little-endian helpers, so
 * a block packed here unpacks to the same fields, except that unpacking clamps the event count.
 * The static_asserts tie the offsets to kMaxEvents and to the block size, so changing either fails
 * the build instead of letting arrays overlap.
 */
#include "macro/macro_image_block.h"

#include <algorithm>

namespace qel::macro {
namespace {

constexpr std::size_t kRptType = 0;
constexpr std::size_t kMacRpt = 2;
constexpr std::size_t kNum = 4;
constexpr std::size_t kNumXY = 6;
constexpr std::size_t kNumWhl = 8;
constexpr std::size_t kNumCpi = 10;
constexpr std::size_t kNumMedia = 12;
constexpr std::size_t kNumLed = 14;
constexpr std::size_t kYStepEn = 15;
constexpr std::size_t kYStep = 16;
constexpr std::size_t kMacSta = 17;
constexpr std::size_t kMacVal = kMacSta + kMaxEvents;  // 517
// macVal ends at 517 + 500 = 1017, so extVal starts at the next even offset, 1018, leaving one pad
// byte.
constexpr std::size_t kExtVal = 1018;
// extVal ends at 1018 + 500 * 4 = 3018, so the 32-bit delays start at the next multiple of four,
// 3020.
constexpr std::size_t kMacDly = 3020;
// macDly ends at 3020 + 500 * 4 = 5020, where the lighting records begin with no gap.
constexpr std::size_t kLighting = 5020;
constexpr std::size_t kLightingRecordSize = sizeof(LightingStep::bytes);

static_assert(kExtVal >= kMacVal + kMaxEvents && kExtVal % 2 == 0);
static_assert(kMacDly >= kExtVal + kMaxEvents * 4 && kMacDly % 4 == 0);
static_assert(kLighting >= kMacDly + kMaxEvents * 4);
// The last lighting record must end inside the block; with 11 records of 16 bytes it ends at 5196.
static_assert(kLighting + kMaxLightingSteps * kLightingRecordSize <= device::kMacroDataSize);

// Low byte first, matching get16.
void put16(MacroBlockBytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(MacroBlockBytes& b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

std::uint16_t get16(std::span<const std::uint8_t, device::kMacroDataSize> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t get32(std::span<const std::uint8_t, device::kMacroDataSize> b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
  return v;
}

}  // namespace

MacroBlockBytes packMacroBlock(const MacroData& data) {
  // Value-initialised, so the pad bytes at 1017 and 3018-3019 and the tail after the lighting
  // records go out as zero.
  MacroBlockBytes b{};
  b[kRptType] = data.rptType;
  put16(b, kMacRpt, data.macRpt);
  put16(b, kNum, data.num);
  put16(b, kNumXY, data.numXY);
  put16(b, kNumWhl, data.numWhl);
  put16(b, kNumCpi, data.numCpi);
  put16(b, kNumMedia, data.numMedia);
  b[kNumLed] = data.numLed;
  b[kYStepEn] = data.YStepEn;
  b[kYStep] = data.YStep;
  std::copy(data.macSta.begin(), data.macSta.end(), b.begin() + kMacSta);
  std::copy(data.macVal.begin(), data.macVal.end(), b.begin() + kMacVal);
  for (std::size_t i = 0; i < kMaxEvents; ++i) {
    // Each event takes four bytes in extVal: its two 16-bit values side by side.
    put16(b, kExtVal + i * 4, data.extVal[i][0]);
    put16(b, kExtVal + i * 4 + 2, data.extVal[i][1]);
    put32(b, kMacDly + i * 4, data.macDly[i]);
  }
  for (std::size_t i = 0; i < kMaxLightingSteps; ++i) {
    const auto& step = data.lightingSteps[i].bytes;
    std::copy(step.begin(), step.end(), b.begin() + static_cast<std::ptrdiff_t>(kLighting + i * kLightingRecordSize));
  }
  return b;
}

MacroData unpackMacroBlock(std::span<const std::uint8_t, device::kMacroDataSize> b) {
  MacroData data;
  data.rptType = b[kRptType];
  data.macRpt = get16(b, kMacRpt);
  // A stored count such as 768 reads as 500, so later loops over num stay inside the arrays; the
  // other counters are taken as stored.
  data.num = std::min<std::uint16_t>(get16(b, kNum), kMaxEvents);
  data.numXY = get16(b, kNumXY);
  data.numWhl = get16(b, kNumWhl);
  data.numCpi = get16(b, kNumCpi);
  data.numMedia = get16(b, kNumMedia);
  data.numLed = b[kNumLed];
  data.YStepEn = b[kYStepEn];
  data.YStep = b[kYStep];
  // All 500 entries are copied whatever num says, so events beyond the count survive a round trip.
  std::copy_n(b.begin() + kMacSta, kMaxEvents, data.macSta.begin());
  std::copy_n(b.begin() + kMacVal, kMaxEvents, data.macVal.begin());
  for (std::size_t i = 0; i < kMaxEvents; ++i) {
    data.extVal[i] = {get16(b, kExtVal + i * 4), get16(b, kExtVal + i * 4 + 2)};
    data.macDly[i] = get32(b, kMacDly + i * 4);
  }
  for (std::size_t i = 0; i < kMaxLightingSteps; ++i) {
    std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(kLighting + i * kLightingRecordSize), kLightingRecordSize,
                data.lightingSteps[i].bytes.begin());
  }
  return data;
}

}  // namespace qel::macro
