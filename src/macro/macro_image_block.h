#pragma once
// The event block as bytes, the way the macro command record carries it (5840
// bytes, little-endian, fields at their natural alignment):
//
//   0 rptType   2 macRpt   4 num   6 numXY   8 numWhl   10 numCpi   12 numMedia
//   14 numLed   15 YStepEn   16 YStep   17 macSta[500]   517 macVal[500]
//   1018 extVal[500][2] (LE16 each)   3020 macDly[500] (LE32 each)
//   5020 the 11 lighting step records (16 bytes each)   5196-5839 zero

#include <array>
#include <cstdint>
#include <span>

#include "device/command_record.h"
#include "macro/macro_data.h"

namespace qel::macro {

using MacroBlockBytes = std::array<std::uint8_t, device::kMacroDataSize>;

MacroBlockBytes packMacroBlock(const MacroData& data);
// An event count above 500 is read as 500.
MacroData unpackMacroBlock(std::span<const std::uint8_t, device::kMacroDataSize> bytes);

}  // namespace qel::macro
