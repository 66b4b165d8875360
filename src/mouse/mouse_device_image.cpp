/*
 * Turns the mouse model into the device image the command writer sends. convertToImage fills the
 * power fields from the page settings, then runs convertButtons, convertDpi and convertLighting
 * over each profile, and copies the stamps and lighting mode mask from the description. Button
 * bindings go from names to page indices, then through the description's button numbers to device
 * button slots; DPI steps go through the description's DPI rows; lighting encodes only each
 * profile's current mode. The report rate and lift-off code tables are the number translations the
 * conversions and commands share.
 */
#include "mouse/mouse_device_image.h"

#include <algorithm>

#include "platform/debug_log.h"

namespace qel::mouse {
namespace {

// Page values and macro ids are keyed by (profile, page index); names buttonIndex does not know
// are skipped.
void convertButtons(const MouseModel& model, MouseDeviceImage& image) {
  image.pageValues.clear();
  image.macroIds.clear();
  for (int p = 0; p < kProfileCount; ++p) {
    for (const auto& [name, binding] : model.bindings[static_cast<std::size_t>(p)]) {
      const auto index = buttonIndex(name);
      if (!index) continue;
      image.pageValues[{p, *index}] = binding.value;
      image.macroIds[{p, *index}] = {binding.macroGroupId, binding.macroId};
    }
  }
  const MouseDescription& description = model.description;
  const int count = std::clamp(description.keyNum, 0, kMouseButtonKeyCount);
  image.keyList.assign(static_cast<std::size_t>(count), -1);
  for (auto& table : image.keyTable) table.fill(0);
  for (int j = 0; j < count; ++j) {
    // Description button numbers start at 1: e.g. buttonNumbers[j] = 3 puts page button j at
    // device button 2; an invalid number leaves keyList[j] at -1.
    const int number = description.buttonNumbers[static_cast<std::size_t>(j)] - 1;
    if (number < 0 || number >= kDeviceButtonCount) continue;  // the model has no such device button
    image.keyList[static_cast<std::size_t>(j)] = number;
    for (int p = 0; p < kProfileCount; ++p) {
      const auto value = image.pageValues.find({p, j});
      // keyTable is indexed by device button, with 0 where the page has no value.
      image.keyTable[static_cast<std::size_t>(p)][static_cast<std::size_t>(number)] =
          value == image.pageValues.end() ? 0 : value->second;
    }
  }
}

void convertDpi(const MouseModel& model, MouseDeviceImage& image) {
  const auto& rows = model.description.dpiRows;
  for (std::size_t p = 0; p < kProfileCount; ++p) {
    const MouseProfileSettings& settings = model.profiles[p];
    ProfileImage& profile = image.profiles[p];
    profile.currentDpiLevel = static_cast<std::uint8_t>(settings.currentDpiLevel);
    profile.reportRateCode = reportRateCode(settings.reportRate);
    profile.fireValue = settings.fireValue;
    for (std::size_t k = 0; k < kDpiLevelCount; ++k) {
      DpiLevelImage& level = profile.dpi[k];
      // Levels the model lacks are zeroed so no earlier image value survives.
      if (k >= settings.dpiLevels.size()) {
        level = {};
        continue;
      }
      const DpiLevel& source = settings.dpiLevels[k];
      // A step below 1 is looked up as 1; a step without a row sends 0 for both row values.
      const auto row = rows.find(std::max(source.step, 1));
      level.value1 = row == rows.end() ? 0 : row->second.value1;
      level.value2 = row == rows.end() ? 0 : row->second.value2;
      level.enabled = source.enabled;
      level.colour = deviceColour(source.colour);
    }
  }
}

void convertLighting(const MouseModel& model, MouseDeviceImage& image) {
  const auto& modes = model.description.lightingModes;
  for (std::size_t p = 0; p < kProfileCount; ++p) {
    const int m = model.currentLightMode(static_cast<int>(p));
    // An invalid mode leaves this profile's lighting image as it was and logs a line.
    if (m < 0 || m >= kLightModeCount) {
      debugLog("mouse image: profile " + std::to_string(p) + " names lighting mode " + std::to_string(m));
      continue;
    }
    LightingImage& lighting = image.profiles[p].lighting;
    const MouseLightMode& record = model.lighting[p][static_cast<std::size_t>(m)];
    if (const auto code = modes.find(m); code != modes.end()) {
      // Bit 6 carries the power-saving choice; a mode missing from the description leaves modeCode
      // unchanged.
      lighting.modeCode = static_cast<std::uint8_t>(code->second | (model.pageSettings.savePowerSelect << 6));
    }
    // Brightness is inverted for the device: brightness 1 gives code 5.
    lighting.brightnessCode = static_cast<std::uint8_t>(6 - record.brightness);
    lighting.speed = static_cast<std::uint8_t>(record.speed);
    lighting.direction = static_cast<std::uint8_t>(record.direction);
    lighting.colourEnableBits = 0;
    lighting.colours.fill(0);
    for (std::size_t c = 0; c < kLightColourCount && c < record.colours.size(); ++c) {
      lighting.colours[c] = deviceColour(record.colours[c].colour);
      // Bit c marks colour c enabled, e.g. colours 0 and 2 enabled give 0b101.
      if (record.colours[c].enabled) lighting.colourEnableBits |= static_cast<std::uint8_t>(1u << c);
    }
  }
}

}  // namespace

// Index 3, 2, 1 map to codes 1, 2, 4; every other index to 8. reportRateIndex undoes it and gives
// -1 for other codes.
std::uint8_t reportRateCode(int index) {
  switch (index) {
    case 3:
      return 1;
    case 2:
      return 2;
    case 1:
      return 4;
    default:
      return 8;
  }
}

int reportRateIndex(int code) {
  switch (code) {
    case 1:
      return 3;
    case 2:
      return 2;
    case 4:
      return 1;
    case 8:
      return 0;
    default:
      return -1;
  }
}

// Chip 6 turns height 1 into 2; chip 7 turns 0 into 2 and 1 into 3; other heights pass through,
// and other chips always get 0.
std::uint8_t liftOffCode(int chipNumber, int lodHeight) {
  switch (chipNumber) {
    case 6:
      return static_cast<std::uint8_t>(lodHeight == 1 ? 2 : lodHeight);
    case 7:
      return static_cast<std::uint8_t>(lodHeight == 0 ? 2 : lodHeight == 1 ? 3 : lodHeight);
    default:
      return 0;
  }
}

void convertToImage(const MouseModel& model, MouseDeviceImage& image) {
  const MousePageSettings& settings = model.pageSettings;
  image.power.powerSaving = settings.savePowerSelect;
  image.power.sleepTime = settings.sleepTime;
  image.power.powerDownTime = settings.pdTime;
  // Ripple is bit 1 and straight line bit 0, e.g. both enabled gives 3.
  image.power.lineRipple = static_cast<std::uint8_t>(settings.rippleCtrlEn * 2 + settings.straightLineCorrectEn);
  image.power.liftOffCode = liftOffCode(model.description.chipNumber, settings.lodHeight);
  convertButtons(model, image);
  convertDpi(model, image);
  convertLighting(model, image);
  image.stamps = model.description.stamps;
  image.lightingModeMask = model.description.lightingModeMask;
}

}  // namespace qel::mouse
