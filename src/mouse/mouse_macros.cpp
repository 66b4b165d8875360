#include "mouse/mouse_macros.h"

#include <initializer_list>

namespace qel::mouse {
namespace {

using macro::MacroData;
namespace code = macro::code;
namespace status = macro::status;

constexpr std::uint32_t kStepDelay = 10;  // ms between the events of a built-in block

constexpr std::uint8_t kLeftCtrl = 0xE0;
constexpr std::uint8_t kLeftAlt = 0xE2;
constexpr std::uint8_t kLeftGui = 0xE3;
constexpr std::uint8_t kKeyA = 0x04;
constexpr std::uint8_t kKeyC = 0x06;
constexpr std::uint8_t kKeyD = 0x07;
constexpr std::uint8_t kKeyF = 0x09;
constexpr std::uint8_t kKeyL = 0x0F;
constexpr std::uint8_t kKeyV = 0x19;
constexpr std::uint8_t kKeyX = 0x1B;
constexpr std::uint8_t kKeyZ = 0x1D;
constexpr std::uint8_t kKeyF4 = 0x3D;

void append(MacroData& data, std::uint8_t value, std::uint8_t state) {
  data.setEvent(data.num, macro::MacroEvent{state, value, {}, kStepDelay});
  ++data.num;
}

// Presses of every key in order, then releases in reverse order; played once.
MacroData chord(std::initializer_list<std::uint8_t> keys) {
  MacroData data;
  data.macRpt = 1;
  for (const auto key : keys) append(data, key, status::kPress);
  for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) append(data, *it, status::kRelease);
  return data;
}

MacroData clicks(int count, std::uint8_t loopMode) {
  MacroData data;
  data.rptType = loopMode;
  data.macRpt = 1;
  for (int i = 0; i < count; ++i) {
    append(data, code::kMouseLeft, status::kPress);
    append(data, code::kMouseLeft, status::kRelease);
  }
  return data;
}

}  // namespace

std::optional<std::pair<int, int>> builtInMacroSlot(int value) {
  if (value >= kFirstBlockValue && value <= kFireKeyValue) return std::pair{0, value - kFirstBlockValue};
  if (value > kFireKeyValue && value <= kLastBlockValue) return std::pair{1, value - kFireKeyValue - 1};
  return std::nullopt;
}

std::optional<MacroData> builtInMacro(int value) {
  const auto slot = builtInMacroSlot(value);
  if (!slot) return std::nullopt;
  if (slot->first == 0) {
    switch (slot->second) {
      case 0:
        return chord({kLeftGui, kKeyD});  // boss key: show the desktop
      case 1:
        return clicks(2, 0);  // double click
      default:
        return clicks(1, 1);  // fire key: left clicks while held
    }
  }
  switch (slot->second) {
    case 0:
      return chord({kLeftCtrl, kKeyC});
    case 1:
      return chord({kLeftCtrl, kKeyV});
    case 2:
      return chord({kLeftCtrl, kKeyZ});
    case 3:
      return chord({kLeftGui, kKeyL});
    case 4:
      return chord({kLeftAlt, kKeyF4});
    case 5:
      return chord({kLeftCtrl, kKeyA});
    case 6:
      return chord({kLeftCtrl, kKeyF});
    default:
      return chord({kLeftCtrl, kKeyX});
  }
}

MacroData withFireValue(MacroData data, int fireValue) {
  for (std::size_t i = 0; i < data.num && i < macro::kMaxEvents; ++i) {
    data.macDly[i] = static_cast<std::uint32_t>(static_cast<std::int64_t>(data.macDly[i]) + fireValue);
  }
  return data;
}

std::array<std::uint8_t, 4> macroKeyFunction(const MacroData& data, std::uint8_t slot) {
  if (data.num == 0) return {0, 0, 0, 0};
  const std::uint8_t loop = data.rptType == 0 ? 0 : data.rptType == 1 ? 1 : 2;
  return {0x0A, loop, slot, 0};
}

MacroSnapshot collectBoundMacros(const MouseModel& model, const MacroLookup& lookup) {
  MacroSnapshot snapshot;
  if (!lookup) return snapshot;
  for (int s = 0; s < kProfileCount; ++s) {
    for (const auto& [name, binding] : model.bindings[static_cast<std::size_t>(s)]) {
      if (binding.value < kFirstMacroValue) continue;
      std::pair key{binding.macroGroupId, binding.macroId};
      if (snapshot.contains(key)) continue;
      if (const MacroData* data = lookup(binding.macroGroupId, binding.macroId))
        snapshot.emplace(std::move(key), *data);
    }
  }
  return snapshot;
}

}  // namespace qel::mouse
