#pragma once
// The rules of an apply run that keyboard and mouse share: how a run ends, how often
// each command is sent, when a device's stamp says it holds the configuration, and
// the byte order of a colour on the wire.

#include <cstdint>
#include <optional>

namespace qel::device {

enum class ApplyOutcome {
  Unchanged,   // the device already held the configuration; nothing was written
  FullWrite,   // the whole profile was written
  PlainWrite,  // one setting was written
  DeviceLost,  // a command found no way to the device; the run stopped there
  Stopped,     // the run was asked to stop (the program is closing)
};

// Each command goes out "WriteTimes" times (at least once), but only once on a link
// that takes every command at the first try (a cable, or the Bluetooth bridge).
int applyWriteCount(int writeTimes, bool singleTry);

// True when the device holds the configuration the file's stamp names. A file stamp
// of 0 is the mark of a write that has not ended and never matches, whatever the
// device reports (a device that never got a stamp reports 0 too).
bool stampsMatch(std::uint16_t fileStamp, std::optional<std::uint16_t> deviceStamp);

// 0x00RRGGBB as the pages keep it -> 0x00BBGGRR as the devices take it (and back).
std::uint32_t deviceColour(std::uint32_t rgb);

}  // namespace qel::device
