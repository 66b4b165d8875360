/*
 * Builds the event blocks of the built-in macros and maps the keyboard's key codes and the mouse's
 * button values onto them. Keyboard shortcuts come from chord and clicking macros from leftClicks;
 * both write through append, which places each event at index num and then increments num. A mouse
 * value is resolved in two steps: mouseBuiltInSlot turns it into a list and a slot, and
 * mouseBuiltInList supplies the list to index. withFireValue then adjusts the delays of a finished
 * block.
 */
#include "macro/builtin_macros.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <iterator>

namespace qel::macro {
namespace {

constexpr std::uint32_t kStepDelay = 10;  // ms between the events of a built-in macro

constexpr std::uint8_t kKeyA = 0x04;
constexpr std::uint8_t kKeyC = 0x06;
constexpr std::uint8_t kKeyD = 0x07;
constexpr std::uint8_t kKeyF = 0x09;
constexpr std::uint8_t kKeyL = 0x0F;
constexpr std::uint8_t kKeyV = 0x19;
constexpr std::uint8_t kKeyX = 0x1B;
constexpr std::uint8_t kKeyZ = 0x1D;
constexpr std::uint8_t kKeyF4 = 0x3D;
constexpr std::uint8_t kLeftCtrl = 0xE0;
constexpr std::uint8_t kLeftAlt = 0xE2;
constexpr std::uint8_t kLeftGui = 0xE3;

// Mouse values index into these lists by position: 100 is BossKey, 103 is Copy, 110 is Cut.
// Reordering either list changes every mapping.
constexpr std::array kFirstMouseList{BuiltInMacro::BossKey, BuiltInMacro::DoubleClick, BuiltInMacro::FireKey};
constexpr std::array kSecondMouseList{BuiltInMacro::Copy,         BuiltInMacro::Paste,       BuiltInMacro::Undo,
                                      BuiltInMacro::LockComputer, BuiltInMacro::CloseWindow, BuiltInMacro::SelectAll,
                                      BuiltInMacro::Search,       BuiltInMacro::Cut};

struct KeyCodeMacro {
  std::uint32_t code;
  BuiltInMacro macro;
};
// No key code maps to Cut, BossKey, DoubleClick or FireKey; a code that is not listed yields
// nullopt.
constexpr KeyCodeMacro kKeyCodeMacros[] = {
    {0x25B, BuiltInMacro::Copy},         {0x25C, BuiltInMacro::Paste},     {0x25D, BuiltInMacro::Undo},
    {0x25E, BuiltInMacro::LockComputer}, {0x260, BuiltInMacro::SelectAll}, {0x261, BuiltInMacro::Search},
    {0x26F, BuiltInMacro::CloseWindow},
};

void append(MacroData& data, std::uint8_t value, std::uint8_t state) {
  // Writes at index num without a bounds check; every built-in block holds at most four events,
  // well under kMaxEvents.
  data.setEvent(data.num, MacroEvent{state, value, {}, kStepDelay});
  ++data.num;
}

// Presses every key in order, then releases them in reverse order; played once.
MacroData chord(std::initializer_list<std::uint8_t> keys) {
  MacroData data;
  // macRpt 1 with rptType left at 0, which loopOptionOf reads as Times: the chord plays once.
  data.macRpt = 1;
  for (const auto key : keys) append(data, key, status::kPress);
  // {Ctrl, C} gives press Ctrl, press C, release C, release Ctrl, each followed by a 10 ms delay.
  for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) append(data, *it, status::kRelease);
  return data;
}

MacroData leftClicks(int count, LoopOption loop) {
  MacroData data;
  // DoubleClick uses Times with two press/release pairs played once; FireKey uses UntilRelease
  // with a single pair.
  data.rptType = encodeLoopMode(0, loop);
  data.macRpt = 1;
  for (int i = 0; i < count; ++i) {
    append(data, code::kMouseLeft, status::kPress);
    append(data, code::kMouseLeft, status::kRelease);
  }
  return data;
}

}  // namespace

MacroData builtInMacroData(BuiltInMacro macro) {
  switch (macro) {
    case BuiltInMacro::BossKey:
      return chord({kLeftGui, kKeyD});
    case BuiltInMacro::DoubleClick:
      return leftClicks(2, LoopOption::Times);
    case BuiltInMacro::FireKey:
      return leftClicks(1, LoopOption::UntilRelease);
    case BuiltInMacro::Copy:
      return chord({kLeftCtrl, kKeyC});
    case BuiltInMacro::Paste:
      return chord({kLeftCtrl, kKeyV});
    case BuiltInMacro::Undo:
      return chord({kLeftCtrl, kKeyZ});
    case BuiltInMacro::LockComputer:
      return chord({kLeftGui, kKeyL});
    case BuiltInMacro::CloseWindow:
      return chord({kLeftAlt, kKeyF4});
    case BuiltInMacro::SelectAll:
      return chord({kLeftCtrl, kKeyA});
    case BuiltInMacro::Search:
      return chord({kLeftCtrl, kKeyF});
    case BuiltInMacro::Cut:
      return chord({kLeftCtrl, kKeyX});
  }
  // Reached only for a value outside the enum; the result is an empty block with num 0.
  return {};
}

std::optional<BuiltInMacro> builtInMacroOfKeyCode(std::uint32_t code) {
  for (const auto& entry : kKeyCodeMacros) {
    if (entry.code == code) return entry.macro;
  }
  return std::nullopt;
}

std::span<const BuiltInMacro> mouseBuiltInList(int list) {
  if (list == 0) return kFirstMouseList;
  if (list == 1) return kSecondMouseList;
  return {};
}

std::optional<std::pair<int, int>> mouseBuiltInSlot(int value) {
  // 101 gives (0, 1), DoubleClick; 105 gives (1, 105 - 102 - 1 = 2), Undo.
  if (value >= kFirstMouseBuiltInValue && value <= kMouseFireKeyValue) {
    return std::pair{0, value - kFirstMouseBuiltInValue};
  }
  if (value > kMouseFireKeyValue && value <= kLastMouseBuiltInValue) {
    return std::pair{1, value - kMouseFireKeyValue - 1};
  }
  return std::nullopt;
}

std::optional<BuiltInMacro> builtInMacroOfMouseValue(int value) {
  const auto slot = mouseBuiltInSlot(value);
  if (!slot) return std::nullopt;
  // The slot is always within the list, because mouseBuiltInSlot only returns slots 0-2 for list 0
  // and slots 0-7 for list 1, matching the lists' sizes of 3 and 8.
  return mouseBuiltInList(slot->first)[static_cast<std::size_t>(slot->second)];
}

MacroData withFireValue(MacroData data, int fireValue) {
  // num is capped at kMaxEvents, so a count above 500 cannot index past the arrays.
  const std::size_t count = std::min<std::size_t>(data.num, kMaxEvents);
  for (std::size_t i = 0; i < count; ++i) {
    // The sum is taken in 64 bits and then clamped: a delay of 10 with fireValue -25 becomes 0,
    // and a delay near UINT32_MAX plus a positive value stays at UINT32_MAX instead of wrapping.
    const std::int64_t sum = static_cast<std::int64_t>(data.macDly[i]) + fireValue;
    data.macDly[i] = static_cast<std::uint32_t>(std::clamp<std::int64_t>(sum, 0, UINT32_MAX));
  }
  return data;
}

}  // namespace qel::macro
