#pragma once
// The event block of one macro: 500 event slots in four parallel arrays, the loop
// mode and the per-kind counters. The recorder appends to it, the editor shifts it
// and the device image is encoded from it, all through these plain fields.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qel::macro {

inline constexpr std::size_t kMaxEvents = 500;
inline constexpr std::size_t kMaxLightingSteps = 11;

// Values of macVal.
namespace code {
inline constexpr std::uint8_t kDelay = 0;  // a pure delay
inline constexpr std::uint8_t kFirstKey = 4;
inline constexpr std::uint8_t kLastKey = 231;  // keyboard usages 4..231
inline constexpr std::uint8_t kMouseLeft = 241;
inline constexpr std::uint8_t kMouseMiddle = 242;
inline constexpr std::uint8_t kMouseRight = 243;
inline constexpr std::uint8_t kMouseButton4 = 244;
inline constexpr std::uint8_t kMouseButton5 = 245;
inline constexpr std::uint8_t kMove = 246;
inline constexpr std::uint8_t kWheel = 247;
inline constexpr std::uint8_t kDpi = 248;
inline constexpr std::uint8_t kLighting = 249;
inline constexpr std::uint8_t kMedia = 250;
inline constexpr std::uint8_t kScroll = 251;
}  // namespace code

// Values of macSta.
namespace status {
inline constexpr std::uint8_t kPress = 1;
inline constexpr std::uint8_t kRelease = 2;
inline constexpr std::uint8_t kMoveLeftUp = 3;
inline constexpr std::uint8_t kMoveLeftDown = 4;
inline constexpr std::uint8_t kMoveRightUp = 5;
inline constexpr std::uint8_t kMoveRightDown = 6;
inline constexpr std::uint8_t kScrollUp = 0;
inline constexpr std::uint8_t kScrollDown = 1;
inline constexpr std::uint8_t kScrollLeft = 2;
inline constexpr std::uint8_t kScrollRight = 3;
inline constexpr std::uint8_t kLighting0 = 13;
inline constexpr std::uint8_t kLighting2 = 15;
}  // namespace status

// One event slot, gathered from the four arrays.
struct MacroEvent {
  std::uint8_t status = 0;
  std::uint8_t code = 0;
  // Move: X and Y magnitudes; scroll: step count; lighting: lighting step record index.
  std::array<std::uint16_t, 2> extra{};
  std::uint32_t delay = 0;  // milliseconds after this event

  bool operator==(const MacroEvent&) const = default;
};

// A lighting step of a macro. Held in memory only (never in the macro file); the
// device format of its content is not settled, so it is kept as opaque bytes that
// travel with the event block.
struct LightingStep {
  std::array<std::uint8_t, 16> bytes{};

  bool operator==(const LightingStep&) const = default;
};

struct MacroData {
  std::uint8_t rptType = 0;  // loop mode, see LoopOption
  std::uint16_t macRpt = 0;  // plays in fixed-count mode
  std::uint16_t num = 0;     // events in use, at indexes 0..num-1
  std::uint16_t numXY = 0;
  std::uint16_t numWhl = 0;
  std::uint16_t numCpi = 0;
  std::uint16_t numMedia = 0;
  std::uint8_t numLed = 0;
  std::uint8_t YStepEn = 0;
  std::uint8_t YStep = 0;
  std::array<std::uint8_t, kMaxEvents> macSta{};
  std::array<std::uint8_t, kMaxEvents> macVal{};
  std::array<std::array<std::uint16_t, 2>, kMaxEvents> extVal{};
  std::array<std::uint32_t, kMaxEvents> macDly{};
  std::array<LightingStep, kMaxLightingSteps> lightingSteps{};

  // index must be below kMaxEvents.
  MacroEvent event(std::size_t index) const;
  void setEvent(std::size_t index, const MacroEvent& event);
  void clear() { *this = MacroData{}; }

  bool operator==(const MacroData&) const = default;
};

// The three loop modes the page offers.
enum class LoopOption { UntilRelease, UntilClick, Times };

// The loop byte after choosing option: the mode goes into bits 0-1; the fixed-count
// mode also clears bit 3; other bits stay as the masks leave them.
std::uint8_t encodeLoopMode(std::uint8_t rptType, LoopOption option);
// What the page shows for a loop byte.
LoopOption loopOptionOf(std::uint8_t rptType);
// "opt_Macro_CycleUntilRelease", "opt_Macro_CycleUntilClick"; any other name is Times.
LoopOption loopOptionFromControl(std::string_view controlName);

// The repeat count typed into "Edit_Macro_Time": a decimal number, 1 when there is
// none, and kept within 1..65535 (a macro always plays at least once).
std::uint16_t parseRepeatCount(std::string_view text);

}  // namespace qel::macro
