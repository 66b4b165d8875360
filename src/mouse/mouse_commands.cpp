#include "mouse/mouse_commands.h"

#include <algorithm>
#include <string>

#include "macro/macro_image.h"
#include "macro/macro_image_block.h"
#include "mouse/mouse_button_encoding.h"
#include "platform/debug_log.h"

namespace qel::mouse {
namespace {

using Buffer = std::span<std::uint8_t>;

void put8(Buffer data, std::size_t position, std::uint32_t value) {
  data[position] = static_cast<std::uint8_t>(value & 0xFF);
}

void put16(Buffer data, std::size_t position, std::uint32_t value) {
  put8(data, position, value);
  put8(data, position + 1, value >> 8);
}

void put32(Buffer data, std::size_t position, std::uint32_t value) {
  put16(data, position, value);
  put16(data, position + 2, value >> 16);
}

bool validProfile(int profile) { return profile >= 0 && profile < kProfileCount; }

}  // namespace

MouseCommandWriter::MouseCommandWriter(device::DeviceLink& link, MouseDeviceImage& image, const MacroSnapshot& macros,
                                       const MacroImageBuilder& imageBuilder)
    : link_(link), image_(image), macros_(macros), imageBuilder_(imageBuilder) {}

int MouseCommandWriter::deliver() {
  const int result = link_.DeviceWrite(device::kKindMouse);
  ++sends_;
  if (!result) ++failures_;
  return result;
}

int MouseCommandWriter::send(int kind, int profile, int subKind) {
  if (!validProfile(profile)) {
    debugLog("mouse command " + std::to_string(kind) + " for profile " + std::to_string(profile) + " not sent");
    return 0;
  }
  Buffer data = link_.commandRecord(device::kKindMouse).bytes();
  const ProfileImage& image = image_.profiles[static_cast<std::size_t>(profile)];
  switch (kind) {
    case kKindPower:
      return sendPower(profile, subKind);
    case kKindReportRate:
      put8(data, 0, kKindReportRate);
      put8(data, 4, image.reportRateCode);
      return deliver();
    case kKindButton:
      return sendButton(profile);
    case kKindDpi:
      fillDpi(profile);
      return deliver();
    case kKindDpiColours:
      fillDpiColours(profile);
      return deliver();
    case kKindLighting:
      fillLighting(profile);
      return deliver();
    default:
      return 0;
  }
}

int MouseCommandWriter::sendPower(int profile, int subKind) {
  Buffer data = link_.commandRecord(device::kKindMouse).bytes();
  put8(data, 0, kKindPower);
  put8(data, 1, static_cast<std::uint32_t>(subKind));
  put8(data, 4, static_cast<std::uint32_t>(profile));
  switch (subKind) {
    case kSubStamp:
      for (std::size_t p = 0; p < image_.stamps.size(); ++p) put16(data, 6 + 2 * p, image_.stamps[p]);
      break;
    case kSubSelectProfile:
      break;
    case kSubSleepTime:
      put16(data, 14, static_cast<std::uint32_t>(image_.power.sleepTime * 60));
      break;
    case kSubPowerDownTime:
      put16(data, 16, static_cast<std::uint32_t>(image_.power.powerDownTime * 60));
      break;
    case kSubLineRipple:
      put8(data, 18, image_.power.lineRipple);
      break;
    case kSubLiftOff:
      put8(data, 19, image_.power.liftOffCode);
      break;
    default:
      debugLog("mouse command 2 has no sub-kind " + std::to_string(subKind));
      return 0;
  }
  return deliver();
}

int MouseCommandWriter::sendButton(int profile) {
  const int number = image_.currentKeyNumber;
  if (number < 0 || number >= kDeviceButtonCount) {
    debugLog("mouse button command: no device button " + std::to_string(number));
    return 0;
  }
  Buffer data = link_.commandRecord(device::kKindMouse).bytes();
  put8(data, 0, kKindButton);
  put16(data, 4, static_cast<std::uint32_t>(number));
  put32(data, 6, 0);
  put32(data, 12, 0);
  const int value = image_.keyTable[static_cast<std::size_t>(profile)][static_cast<std::size_t>(number)];
  const auto slot = static_cast<std::uint8_t>(number);

  if (value >= kFirstBlockValue && value <= kLastBlockValue) {
    put16(data, 6, value == kFireKeyValue ? 0x010A : 0x000A);
    put8(data, 8, static_cast<std::uint32_t>(profile));
    const int result = deliver();
    auto block = *builtInMacro(value);
    if (value == kFireKeyValue) {
      block = macro::withFireValue(std::move(block), image_.profiles[static_cast<std::size_t>(profile)].fireValue);
    }
    return sendBlock(slot, block) && result;
  }

  if (value >= kFirstMacroValue) {
    const auto ids = image_.macroIds.find({profile, image_.currentKeyIndex});
    const auto macro =
        ids == image_.macroIds.end() ? macros_.end() : macros_.find({ids->second.groupId, ids->second.macroId});
    if (macro == macros_.end()) {
      // The macro is gone: the button has no function.
      debugLog("mouse button " + std::to_string(number) + ": bound macro not found");
      return deliver();
    }
    const auto function = macro::macroKeyFunction(macro->second, slot);
    std::copy(function.begin(), function.end(), data.begin() + 6);
    const int result = deliver();
    if (macro->second.num == 0) return result;
    return sendBlock(slot, macro->second) && result;
  }

  if (const auto function = encodeButtonValue(value)) {
    put8(data, 6, function->functionClass);
    put8(data, 7, function->code);
    put8(data, 8, function->parameter);
  }
  return deliver();
}

int MouseCommandWriter::sendBlock(std::uint8_t slot, const macro::MacroData& data) {
  // The buffer becomes a macro transfer: slot, key number and the event block.
  device::CommandRecord& record = link_.commandRecord(device::kKindMouse);
  record.operation = kKindMacro;
  record.subOperation = slot;
  record.macro.macroIndex = static_cast<std::uint16_t>(image_.currentKeyNumber);
  record.macro.macroData = macro::packMacroBlock(data);
  record.macro.alternate = 0;
  const auto image = imageBuilder_ ? imageBuilder_(data) : macro::deviceImageBytes(data);
  ++sends_;
  if (!image) {
    debugLog("mouse macro for slot " + std::to_string(slot) + " has no device image (too long)");
    ++failures_;
    ++tooLong_;
    return 0;
  }
  const int result = link_.SendMacroImage(device::kKindMouse, slot, image_.currentKeyNumber, false, *image);
  if (!result) ++failures_;
  return result;
}

void MouseCommandWriter::fillDpi(int profile) {
  Buffer data = link_.commandRecord(device::kKindMouse).bytes();
  const ProfileImage& image = image_.profiles[static_cast<std::size_t>(profile)];
  std::uint32_t enabled = 0;
  std::uint32_t ranges = 0;
  for (std::size_t k = 0; k < kDpiLevelCount; ++k) {
    if (image.dpi[k].enabled) enabled |= 1u << k;
    put32(data, 8 + 4 * k, static_cast<std::uint32_t>(image.dpi[k].value1));
    ranges += static_cast<std::uint32_t>(image.dpi[k].value2) << (2 * k);
  }
  put8(data, 0, kKindDpi);
  put8(data, 4, enabled);
  put8(data, 40, image.currentDpiLevel + 1u);
  put32(data, 44, ranges);
}

void MouseCommandWriter::fillDpiColours(int profile) {
  Buffer data = link_.commandRecord(device::kKindMouse).bytes();
  const ProfileImage& image = image_.profiles[static_cast<std::size_t>(profile)];
  put8(data, 0, kKindDpiColours);
  for (std::size_t k = 0; k < kDpiLevelCount; ++k) put32(data, 4 + 4 * k, image.dpi[k].colour);
}

void MouseCommandWriter::fillLighting(int profile) {
  Buffer data = link_.commandRecord(device::kKindMouse).bytes();
  const LightingImage& lighting = image_.profiles[static_cast<std::size_t>(profile)].lighting;
  put8(data, 0, kKindLighting);
  put8(data, 4, lighting.modeCode);
  put8(data, 5, 9);
  put8(data, 6, lighting.speed);
  put8(data, 7, lighting.direction);
  put8(data, 8, lighting.brightnessCode);
  put8(data, 9, lighting.colourEnableBits);
  put16(data, 10, image_.lightingModeMask);
  for (std::size_t c = 0; c < kLightColourCount; ++c) put32(data, 12 + 4 * c, lighting.colours[c]);
}

void MouseCommandWriter::sendRepeated(int kind, int profile, int subKind) {
  for (int i = 0; i < std::max(image_.writeCount, 1); ++i) send(kind, profile, subKind);
}

void MouseCommandWriter::sendButtonRepeated(int profile, int keyIndex) {
  if (keyIndex < 0 || static_cast<std::size_t>(keyIndex) >= image_.keyList.size()) return;
  const int number = image_.keyList[static_cast<std::size_t>(keyIndex)];
  if (number < 0) return;
  image_.currentKeyIndex = keyIndex;
  image_.currentKeyNumber = number;
  sendRepeated(kKindButton, profile);
}

void MouseCommandWriter::fullWrite() {
  const int profile = image_.targetProfile;
  const int keys = static_cast<int>(image_.keyList.size());
  if (image_.writeKeysFirst) {
    for (int j = 0; j < keys; ++j) sendButtonRepeated(profile, j);
  }
  sendRepeated(kKindPower, profile, kSubSelectProfile);
  sendRepeated(kKindPower, profile, kSubStamp);
  sendRepeated(kKindReportRate, profile);
  for (int j = 0; j < keys; ++j) sendButtonRepeated(profile, j);
  sendRepeated(kKindDpi, profile);
  sendRepeated(kKindDpiColours, profile);
  sendRepeated(kKindLighting, profile);
  for (const int sub : {kSubSleepTime, kSubPowerDownTime, kSubLineRipple, kSubLiftOff}) {
    sendRepeated(kKindPower, profile, sub);
  }
}

}  // namespace qel::mouse
