/*
 * Sends and reads keyboard commands through the device link. Reads clear the link's shared command
 * record, fill in the operation, call DeviceRead and take the answer from the same record; writes
 * go through repeat, which fills the record or the key shortcut and sends it writeCount_ times.
 * Because the record is shared, a read's answer must be taken before the next command clears it.
 */
#include "keyboard/keyboard_commands.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "platform/debug_log.h"

namespace qel::keyboard {
namespace {

constexpr device::DeviceKind kKeyboard = device::DeviceKind::Keyboard;
using device::op::kKey;
using device::op::kKeyAlternate;
using device::op::kLighting;
using device::op::kPower;

namespace power = device::power;

// Minutes become seconds held in 16 bits: 5 gives 300, negative values give 0, and more than 1092
// minutes gives 65535.
std::uint16_t secondsOf(int minutes) { return static_cast<std::uint16_t>(std::clamp(minutes * 60, 0, 0xFFFF)); }

}  // namespace

KeyboardCommands::KeyboardCommands(device::DeviceLink& link, int writeCount)
    : link_(link), writeCount_(std::max(writeCount, 1)) {}

template <typename Fill>
bool KeyboardCommands::repeat(Fill fill) {
  // The fill's parameter type picks the form: a fill taking a KeyShortcut sends the shortcut, any
  // other the cleared command record.
  constexpr bool shortcut = std::is_invocable_v<Fill, device::KeyShortcut&>;
  bool sent = false;
  for (int n = 0; n < writeCount_; ++n) {
    if constexpr (shortcut) {
      fill(link_.keyShortcut(kKeyboard));
    } else {
      auto& record = link_.commandRecord(kKeyboard);
      record.clear();
      fill(record);
    }
    // The write comes before sent so every repetition is sent; the result is true when any one of
    // them succeeded.
    sent = link_.DeviceWrite(kKeyboard, shortcut) != 0 || sent;
  }
  return sent;
}

std::optional<int> KeyboardCommands::readSelectedProfile() {
  auto& record = link_.commandRecord(kKeyboard);
  record.clear();
  record.operation = kPower;
  record.subOperation = power::kSelectProfile;
  if (!link_.DeviceRead(kKeyboard)) return std::nullopt;
  // The answer comes back in the field selectProfile writes.
  return record.power.index;
}

std::optional<ConfigStamps> KeyboardCommands::readStamps() {
  auto& record = link_.commandRecord(kKeyboard);
  record.clear();
  record.operation = kPower;
  record.subOperation = power::kStamp;
  if (!link_.DeviceRead(kKeyboard)) return std::nullopt;
  ConfigStamps stamps{};
  // The stamps arrive as the power levels, copied in order from the first.
  std::copy(record.power.levels.begin(), record.power.levels.end(), stamps.begin());
  return stamps;
}

std::optional<ReportedLighting> KeyboardCommands::readLighting() {
  auto& record = link_.commandRecord(kKeyboard);
  record.clear();
  record.operation = kLighting;
  if (!link_.DeviceRead(kKeyboard)) return std::nullopt;
  // Parameter 4 is the colour-enable mask.
  return ReportedLighting{record.lighting.mode, record.lighting.parameters[3]};
}

bool KeyboardCommands::selectProfile(int profile) {
  return repeat([&](device::CommandRecord& record) {
    record.operation = kPower;
    record.subOperation = power::kSelectProfile;
    record.power.index = static_cast<std::uint8_t>(profile);
  });
}

bool KeyboardCommands::sendStamp(int profile, std::uint16_t stamp) {
  // profile indexes the levels array below, so values outside the stamps are refused before
  // anything is sent.
  if (profile < 0 || profile >= kStampCount) {
    debugLog("keyboard apply: no stamp for profile " + std::to_string(profile));
    return false;
  }
  return repeat([&](device::CommandRecord& record) {
    record.operation = kPower;
    record.subOperation = power::kStamp;
    record.power.index = static_cast<std::uint8_t>(profile);
    record.power.levels[profile] = stamp;
  });
}

bool KeyboardCommands::sendSleepTime(int profile, int minutes) {
  return repeat([&](device::CommandRecord& record) {
    record.operation = kPower;
    record.subOperation = power::kSleepTime;
    record.power.index = static_cast<std::uint8_t>(profile);
    record.power.sleepTime = secondsOf(minutes);
  });
}

bool KeyboardCommands::sendPowerDownTime(int profile, int minutes) {
  return repeat([&](device::CommandRecord& record) {
    record.operation = kPower;
    record.subOperation = power::kPowerDownTime;
    record.power.index = static_cast<std::uint8_t>(profile);
    record.power.secondTime = secondsOf(minutes);
  });
}

bool KeyboardCommands::sendKey(int keyIndex, const KeyDeviceForm& form) {
  return repeat([&](device::CommandRecord& record) {
    record.operation = kKey;
    record.key.keyIndex = static_cast<std::uint16_t>(keyIndex);
    record.key.keyData = form;
  });
}

bool KeyboardCommands::sendScroll(int entry, const KeyDeviceForm& form) {
  return repeat([&](device::CommandRecord& record) {
    record.operation = kKeyAlternate;
    record.key.keyIndex = static_cast<std::uint16_t>(entry);
    record.key.keyData = form;
    // A scroll entry uses the alternate operation and flag with the same key fields as sendKey.
    record.key.alternate = 1;
  });
}

bool KeyboardCommands::sendKeyBlock(int firstKeyIndex, const KeyBlock& block) {
  return repeat([&](device::KeyShortcut& shortcut) {
    // The whole block goes out as one shortcut write that starts at firstKeyIndex.
    shortcut.keyIndex = static_cast<std::int16_t>(firstKeyIndex);
    shortcut.keys = block;
  });
}

bool KeyboardCommands::sendLighting(const LightingData& data, std::uint16_t modeMask) {
  return repeat([&](device::CommandRecord& record) {
    record.operation = kLighting;
    record.lighting.mode = data.modeCode;
    // Parameters 1-4: speed, direction, brightness, colour-enable mask.
    record.lighting.parameters = {data.speed, data.direction, data.brightness, data.colourMask};
    record.lighting.common = modeMask;
    // Colours fill the record's array from its start; data.colours must be no longer than it.
    std::copy(data.colours.begin(), data.colours.end(), record.lighting.colours.begin());
  });
}

}  // namespace qel::keyboard
