/*
 * Turns the mouse device image into commands on the device link. MouseCommandWriter fills the
 * link's single mouse command record for one operation and sends it. It counts every send, every
 * failure and every macro too long for the device. A button command may be followed by a macro
 * image transfer. sendRepeated sends each command writeCount times, at least once. fullWrite sends
 * a whole profile in a fixed order and checks the stop token between steps. Callers set
 * targetProfile, keyList and writeKeysFirst beforehand; the writer moves currentKeyIndex and
 * currentKeyNumber itself as it walks the buttons.
 */
#include "mouse/mouse_commands.h"

#include <algorithm>
#include <string>

#include "macro/macro_image.h"
#include "macro/macro_image_block.h"
#include "mouse/mouse_button_encoding.h"
#include "platform/debug_log.h"

namespace qel::mouse {
namespace {

namespace op = device::op;
namespace power = device::power;

// Profiles are indices 0 to kProfileCount - 1. send refuses any other value, which also keeps its
// image lookups in range.
bool validProfile(int profile) { return profile >= 0 && profile < kProfileCount; }

}  // namespace

MouseCommandWriter::MouseCommandWriter(device::DeviceLink& link, MouseDeviceImage& image, const MacroSnapshot& macros,
                                       const MacroImageBuilder& imageBuilder)
    : link_(link), image_(image), macros_(macros), imageBuilder_(imageBuilder) {}

// Every fill writes into this one record, which the link owns. A command must therefore be filled
// and delivered before the next one is filled.
device::CommandRecord& MouseCommandWriter::record() { return link_.commandRecord(device::DeviceKind::Mouse); }

// Sends whatever the record holds. A zero result counts as a failure; any other value counts as
// success.
int MouseCommandWriter::deliver() {
  const int result = link_.DeviceWrite(device::DeviceKind::Mouse);
  ++sends_;
  if (!result) ++failures_;
  return result;
}

// Returns the link's result, where zero means failure. It returns 0 without sending for a bad
// profile or for an operation outside the switch.
int MouseCommandWriter::send(int operation, int profile, int subOperation) {
  if (!validProfile(profile)) {
    debugLog("mouse command " + std::to_string(operation) + " for profile " + std::to_string(profile) + " not sent");
    return 0;
  }
  device::CommandRecord& r = record();
  const ProfileImage& image = image_.profiles[static_cast<std::size_t>(profile)];
  switch (operation) {
    case op::kPower:
      return sendPower(profile, subOperation);
    case op::kReportRate:
      r.operation = op::kReportRate;
      r.triple.f1 = image.reportRateCode;
      return deliver();
    case op::kKey:
      return sendButton(profile);
    case op::kTable:
      fillDpi(profile);
      return deliver();
    case op::kColours:
      fillDpiColours(profile);
      return deliver();
    case op::kLighting:
      fillLighting(profile);
      return deliver();
    default:
      return 0;
  }
}

// Sets only the field that belongs to the sub-operation; the profile goes in the index byte. Times
// are kept in minutes and sent in seconds, so a sleep time of 5 sends 300.
int MouseCommandWriter::sendPower(int profile, int subOperation) {
  device::PowerLayout& p = record().power;
  record().operation = op::kPower;
  record().subOperation = static_cast<std::uint8_t>(subOperation);
  p.index = static_cast<std::uint8_t>(profile);
  switch (subOperation) {
    case power::kStamp:
      std::copy(image_.stamps.begin(), image_.stamps.end(), p.levels.begin());
      break;
    // Selecting a profile needs nothing beyond the index byte.
    case power::kSelectProfile:
      break;
    case power::kSleepTime:
      p.sleepTime = static_cast<std::uint16_t>(image_.power.sleepTime * 60);
      break;
    case power::kPowerDownTime:
      p.secondTime = static_cast<std::uint16_t>(image_.power.powerDownTime * 60);
      break;
    case power::kLineRipple:
      p.option5 = image_.power.lineRipple;
      break;
    case power::kLiftOff:
      p.option6 = image_.power.liftOffCode;
      break;
    default:
      debugLog("mouse command 2 has no sub-operation " + std::to_string(subOperation));
      return 0;
  }
  return deliver();
}

// Sends the key command for currentKeyNumber. For built-in blocks, and for user macros that need
// one, it then sends the macro image. The result is nonzero only when every part was delivered.
int MouseCommandWriter::sendButton(int profile) {
  const int number = image_.currentKeyNumber;
  if (number < 0 || number >= kDeviceButtonCount) {
    debugLog("mouse button command: no device button " + std::to_string(number));
    return 0;
  }
  device::CommandRecord& r = record();
  device::KeyLayout& key = r.key;
  r.operation = op::kKey;
  key.keyIndex = static_cast<std::uint16_t>(number);
  // The function bytes start cleared. A value with no encoding, or a bound macro that is gone,
  // therefore sends a button with no function.
  key.keyData = {};
  key.alternate = 0;
  const int value = image_.keyTable[static_cast<std::size_t>(profile)][static_cast<std::size_t>(number)];
  const auto slot = static_cast<std::uint8_t>(number);

  if (value >= kFirstBlockValue && value <= kLastBlockValue) {
    // A built-in block: function class 0x0A (bit 8 marks the fire key), the profile.
    key.keyData = {0x0A, static_cast<std::uint8_t>(value == kFireKeyValue ? 0x01 : 0x00),
                   static_cast<std::uint8_t>(profile), 0};
    // The key command goes first. The block image follows even if the key command failed, and the
    // returned result combines both.
    const int result = deliver();
    // builtInMacro is dereferenced without a check, so it must return a block for every value in
    // this range.
    auto block = *builtInMacro(value);
    if (value == kFireKeyValue) {
      // The fire key's block takes the profile's fire value before its image is built.
      block = macro::withFireValue(std::move(block), image_.profiles[static_cast<std::size_t>(profile)].fireValue);
    }
    return sendBlock(slot, block) && result;
  }

  if (value >= kFirstMacroValue) {
    // The macro is found through the ids the image keeps for this profile and page button index,
    // not through the device button number.
    const auto ids = image_.macroIds.find({profile, image_.currentKeyIndex});
    const auto macro =
        ids == image_.macroIds.end() ? macros_.end() : macros_.find({ids->second.groupId, ids->second.macroId});
    if (macro == macros_.end()) {
      // The macro is gone: the button has no function.
      debugLog("mouse button " + std::to_string(number) + ": bound macro not found");
      return deliver();
    }
    // When num is 0, only the key command goes out, with no image transfer.
    if (macro->second.num == 0) {
      key.keyData = macro::macroKeyFunction(macro->second, slot);
      return deliver();
    }
    const auto image = imageBuilder_ ? imageBuilder_(macro->second) : macro::deviceImageBytes(macro->second);
    // A user macro that is too long counts no failure, unlike a built-in block. Its key goes out
    // without a function, and only tooLong_ and the button list record the problem.
    if (!image) {
      // Without a function the button cannot play what its slot held before.
      debugLog("mouse button " + std::to_string(number) + ": bound macro too long for the mouse; no function");
      ++tooLong_;
      // Each page button is listed once, however many times writeCount repeats the send.
      if (std::find(tooLongButtons_.begin(), tooLongButtons_.end(), image_.currentKeyIndex) == tooLongButtons_.end()) {
        tooLongButtons_.push_back(image_.currentKeyIndex);
      }
      return deliver();
    }
    key.keyData = macro::macroKeyFunction(macro->second, slot);
    const int result = deliver();
    return sendImage(slot, macro->second, *image) && result;
  }

  if (const auto function = encodeButtonValue(value)) {
    key.keyData = {function->functionClass, function->code, function->parameter, 0};
  }
  return deliver();
}

// A block without an image is counted as one sent and one failed command, and also as too long, so
// the counters report it even though nothing went out. The function then returns 0.
int MouseCommandWriter::sendBlock(std::uint8_t slot, const macro::MacroData& data) {
  const auto image = imageBuilder_ ? imageBuilder_(data) : macro::deviceImageBytes(data);
  if (!image) {
    ++sends_;
    debugLog("mouse macro for slot " + std::to_string(slot) + " has no device image (too long)");
    ++failures_;
    ++tooLong_;
    return 0;
  }
  return sendImage(slot, data, *image);
}

// The key command has already gone out, so the record can be refilled as a macro transfer before
// SendMacroImage.
int MouseCommandWriter::sendImage(std::uint8_t slot, const macro::MacroData& data,
                                  const std::vector<std::uint8_t>& image) {
  // The record becomes a macro transfer: slot, key number and the event block.
  device::CommandRecord& r = record();
  r.operation = op::kMacro;
  r.subOperation = slot;
  r.macro.macroIndex = static_cast<std::uint16_t>(image_.currentKeyNumber);
  r.macro.macroData = macro::packMacroBlock(data);
  r.macro.alternate = 0;
  ++sends_;
  const int result = link_.SendMacroImage(device::DeviceKind::Mouse, slot, image_.currentKeyNumber, false, image);
  if (!result) ++failures_;
  return result;
}

// Packs the levels into the record. Bit k of head marks level k as enabled. Each level's value2
// takes the two bits at position 2k of tail. secondHead holds the current level counted from 1.
// Example: levels 0 and 2 enabled with value2 of 1 and 3 give head 0b101 = 5 and tail 1 + (3 << 4)
// = 49.
void MouseCommandWriter::fillDpi(int profile) {
  device::CommandRecord& r = record();
  device::TableLayout& table = r.table;
  const ProfileImage& image = image_.profiles[static_cast<std::size_t>(profile)];
  std::uint32_t enabled = 0;
  std::uint32_t ranges = 0;
  for (std::size_t k = 0; k < kDpiLevelCount; ++k) {
    if (image.dpi[k].enabled) enabled |= 1u << k;
    table.values[k] = image.dpi[k].value1;
    ranges += static_cast<std::uint32_t>(image.dpi[k].value2) << (2 * k);
  }
  r.operation = op::kTable;
  table.head = static_cast<std::uint8_t>(enabled);
  table.secondHead = static_cast<std::uint8_t>(image.currentDpiLevel + 1u);
  table.tail = static_cast<std::int32_t>(ranges);
}

void MouseCommandWriter::fillDpiColours(int profile) {
  device::CommandRecord& r = record();
  const ProfileImage& image = image_.profiles[static_cast<std::size_t>(profile)];
  r.operation = op::kColours;
  for (std::size_t k = 0; k < kDpiLevelCount; ++k)
    r.colours.colours[k] = static_cast<std::int32_t>(image.dpi[k].colour);
}

void MouseCommandWriter::fillLighting(int profile) {
  device::CommandRecord& r = record();
  device::LightingLayout& out = r.lighting;
  const LightingImage& lighting = image_.profiles[static_cast<std::size_t>(profile)].lighting;
  r.operation = op::kLighting;
  out.mode = lighting.modeCode;
  out.parameters = {lighting.speed, lighting.direction, lighting.brightnessCode, lighting.colourEnableBits};
  // The mode mask comes from the image as a whole, not from this profile's lighting.
  out.common = image_.lightingModeMask;
  for (std::size_t c = 0; c < kLightColourCount; ++c) out.colours[c] = static_cast<std::int32_t>(lighting.colours[c]);
}

// A writeCount of 0 or less still sends once. The result of each repeat is dropped, and only the
// counters record it.
void MouseCommandWriter::sendRepeated(int operation, int profile, int subOperation) {
  for (int i = 0; i < std::max(image_.writeCount, 1); ++i) send(operation, profile, subOperation);
}

// Sends nothing for an index outside keyList or for a page button mapped to a negative device
// number. Otherwise it sets the current key fields that sendButton reads.
void MouseCommandWriter::sendButtonRepeated(int profile, int keyIndex) {
  if (keyIndex < 0 || static_cast<std::size_t>(keyIndex) >= image_.keyList.size()) return;
  const int number = image_.keyList[static_cast<std::size_t>(keyIndex)];
  if (number < 0) return;
  image_.currentKeyIndex = keyIndex;
  image_.currentKeyNumber = number;
  sendRepeated(op::kKey, profile);
}

// Sends in this order: buttons (also first when writeKeysFirst is set), select profile, stamp,
// report rate, buttons, DPI table, DPI colours, lighting, then the four power settings. Failed
// sends do not change the return value. False means only that a stop cut the write short, possibly
// after the stamp had been sent.
bool MouseCommandWriter::fullWrite(std::stop_token stop) {
  const int profile = image_.targetProfile;
  const int keys = static_cast<int>(image_.keyList.size());
  if (image_.writeKeysFirst) {
    for (int j = 0; j < keys && !stop.stop_requested(); ++j) sendButtonRepeated(profile, j);
  }
  if (stop.stop_requested()) return false;
  sendRepeated(op::kPower, profile, power::kSelectProfile);
  sendRepeated(op::kPower, profile, power::kStamp);
  sendRepeated(op::kReportRate, profile);
  for (int j = 0; j < keys && !stop.stop_requested(); ++j) sendButtonRepeated(profile, j);
  if (stop.stop_requested()) return false;
  sendRepeated(op::kTable, profile);
  sendRepeated(op::kColours, profile);
  sendRepeated(op::kLighting, profile);
  // Stop is checked before each of these settings, so each is sent with all its repeats or not at
  // all.
  for (const int sub : {power::kSleepTime, power::kPowerDownTime, power::kLineRipple, power::kLiftOff}) {
    if (stop.stop_requested()) return false;
    sendRepeated(op::kPower, profile, sub);
  }
  return !stop.stop_requested();
}

}  // namespace qel::mouse
