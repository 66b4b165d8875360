/*
 * Converts between the event block's parallel arrays and single events, and between the loop byte
 * and the page's loop options and repeat text.
 */
#include "macro/macro_data.h"

#include <algorithm>

#include "platform/text.h"

namespace qel::macro {

MacroEvent MacroData::event(std::size_t index) const {
  return MacroEvent{macSta[index], macVal[index], extVal[index], macDly[index]};
}

void MacroData::setEvent(std::size_t index, const MacroEvent& event) {
  macSta[index] = event.status;
  macVal[index] = event.code;
  extVal[index] = event.extra;
  macDly[index] = event.delay;
}

std::uint8_t encodeLoopMode(std::uint8_t rptType, LoopOption option) {
  switch (option) {
    case LoopOption::UntilRelease:
      // Keeps bits 3-7 and sets the mode bits: 0x0B becomes 0x09 for UntilRelease and 0x0A for
      // UntilClick.
      return static_cast<std::uint8_t>((rptType & 0xF8) + 1);
    case LoopOption::UntilClick:
      return static_cast<std::uint8_t>((rptType & 0xF8) + 2);
    case LoopOption::Times:
      break;
  }
  // Times clears bits 0-1 and bit 3 together (mask 0xF4): 0x0B becomes 0x00.
  return static_cast<std::uint8_t>(rptType & 0xF4);
}

LoopOption loopOptionOf(std::uint8_t rptType) {
  // A value of 3 in the mode bits has no option of its own and reads as Times.
  switch (rptType & 0x03) {
    case 1:
      return LoopOption::UntilRelease;
    case 2:
      return LoopOption::UntilClick;
    default:
      return LoopOption::Times;
  }
}

LoopOption loopOptionFromControl(std::string_view controlName) {
  if (controlName == "opt_Macro_CycleUntilRelease") return LoopOption::UntilRelease;
  if (controlName == "opt_Macro_CycleUntilClick") return LoopOption::UntilClick;
  return LoopOption::Times;
}

std::uint16_t parseRepeatCount(std::string_view text) {
  const auto trimmed = trimBlanks(text);
  if (trimmed.empty()) return 1;
  // A value of 0 or less becomes 1, and 70000 becomes 65535.
  const long long value = parseLeadingInt(trimmed);
  return static_cast<std::uint16_t>(std::clamp<long long>(value, 1, 65535));
}

}  // namespace qel::macro
