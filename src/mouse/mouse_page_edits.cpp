/*
 * Applies the mouse page's edits to a MouseModel and returns the device write each edit needs.
 * Each setter checks its profile, level, mode or button through checked accessors, changes the
 * model and returns a device::op code, or -1 when the target is out of range and no write should
 * be requested. Apply messages put the command kind into the low seven bits of wParam together
 * with a full-write flag, and the profile into lParam; applyMessageFields reads the same layout
 * back. Settings messages update the page settings and set the matching change flags.
 */
#include "mouse/mouse_page_edits.h"

#include <algorithm>

#include "messaging/messages.h"
#include "mouse/mouse_commands.h"

namespace qel::mouse {
namespace {

constexpr int kNoRequest = -1;

bool validProfile(int profile) { return profile >= 0 && profile < kProfileCount; }

MouseLightMode* currentMode(MouseModel& model, int profile) {
  if (!validProfile(profile)) return nullptr;
  // The mode index comes from record 0; an index outside 0 ... 13 gives nullptr, so the setters
  // request nothing.
  const int mode = model.currentLightMode(profile);
  if (mode < 0 || mode >= kLightModeCount) return nullptr;
  return &model.lighting[static_cast<std::size_t>(profile)][static_cast<std::size_t>(mode)];
}

LightColour* lightColour(MouseModel& model, int profile, int index) {
  MouseLightMode* mode = currentMode(model, profile);
  if (!mode || index < 0 || index >= kLightColourCount) return nullptr;
  // The colour list may be shorter than seven. Setting colour 4 of a mode with two colours grows
  // the list to five, and the new entries start disabled with colour 0.
  if (static_cast<std::size_t>(index) >= mode->colours.size())
    mode->colours.resize(static_cast<std::size_t>(index) + 1);
  return &mode->colours[static_cast<std::size_t>(index)];
}

}  // namespace

WindowMessage applyMessage(int kind, int profile, bool full) {
  // Kinds above 127 are masked down to their low seven bits, e.g. kind 0x85 arrives as 5.
  return WindowMessage{msg::kMouseApply, (kind & 0x7F) | (full ? msg::kMouseApplyFull : 0), profile, {}};
}

ApplyMessageFields applyMessageFields(const WindowMessage& message) {
  // The kind is the low seven bits of wParam, full is the flag bit, and the profile is lParam.
  return {static_cast<int>(message.wParam & 0x7F), (message.wParam & msg::kMouseApplyFull) != 0,
          static_cast<int>(message.lParam)};
}

// A running write is no reason to refuse: the model already holds the edit, and a
// request dropped here would leave the mouse without it while the write's new stamp
// tells every later check that the mouse is in step.
bool mayRequest(const MouseApplyFlags& flags) { return !flags.profileChangePending; }

int setDpiStep(MouseModel& model, int profile, int sliderValue) {
  if (!validProfile(profile)) return kNoRequest;
  // Only the profile's current DPI level changes; a currentDpiLevel past the profile's levels
  // returns -1.
  DpiLevel* level = dpiLevel(model, profile, model.profiles[static_cast<std::size_t>(profile)].currentDpiLevel);
  if (!level) return kNoRequest;
  // A slider value below 1 becomes 1, the first row of the DPI table.
  level->step = std::max(sliderValue, 1);
  return device::op::kTable;
}

int setDpiEnabled(MouseModel& model, int profile, int level, bool enabled) {
  DpiLevel* target = dpiLevel(model, profile, level);
  if (!target) return kNoRequest;
  target->enabled = enabled ? 1 : 0;
  return device::op::kTable;
}

int setCurrentDpiLevel(MouseModel& model, int profile, int level) {
  // The level must exist in this profile, so this setter never points the current level past the
  // list.
  if (!dpiLevel(model, profile, level)) return kNoRequest;
  model.profiles[static_cast<std::size_t>(profile)].currentDpiLevel = level;
  return device::op::kTable;
}

int setDpiColour(MouseModel& model, int profile, int level, std::uint32_t colour) {
  DpiLevel* target = dpiLevel(model, profile, level);
  if (!target) return kNoRequest;
  target->colour = colour;
  return device::op::kColours;
}

int setFireValue(MouseModel& model, int profile, int sliderValue) {
  if (!validProfile(profile)) return kNoRequest;
  // A slider value of 0 is stored as 2; every other value, negatives included, is stored as given.
  model.profiles[static_cast<std::size_t>(profile)].fireValue = sliderValue == 0 ? 2 : sliderValue;
  return device::op::kKey;
}

int setReportRate(MouseModel& model, int profile, int index) {
  if (!validProfile(profile)) return kNoRequest;
  // The index is stored unchecked; reportRateCode maps anything other than 1 ... 3 to the 8 ms
  // code.
  model.profiles[static_cast<std::size_t>(profile)].reportRate = index;
  return device::op::kReportRate;
}

int setLightMode(MouseModel& model, int profile, int mode) {
  if (!validProfile(profile) || mode < 0 || mode >= kLightModeCount) return kNoRequest;
  // Every mode record of the profile gets the new mode, so record 0, the one that is read, agrees
  // with the rest.
  for (auto& record : model.lighting[static_cast<std::size_t>(profile)]) record.currentMode = mode;
  return device::op::kLighting;
}

int setBrightness(MouseModel& model, int profile, int sliderValue) {
  MouseLightMode* mode = currentMode(model, profile);
  if (!mode) return kNoRequest;
  // Brightness and speed below 1 become 1; direction is stored as given.
  mode->brightness = std::max(sliderValue, 1);
  return device::op::kLighting;
}

int setSpeed(MouseModel& model, int profile, int sliderValue) {
  MouseLightMode* mode = currentMode(model, profile);
  if (!mode) return kNoRequest;
  mode->speed = std::max(sliderValue, 1);
  return device::op::kLighting;
}

int setDirection(MouseModel& model, int profile, int direction) {
  MouseLightMode* mode = currentMode(model, profile);
  if (!mode) return kNoRequest;
  mode->direction = direction;
  return device::op::kLighting;
}

int setLightColour(MouseModel& model, int profile, int index, std::uint32_t colour) {
  LightColour* target = lightColour(model, profile, index);
  if (!target) return kNoRequest;
  target->colour = colour;
  return device::op::kLighting;
}

int setLightColourEnabled(MouseModel& model, int profile, int index, bool enabled) {
  LightColour* target = lightColour(model, profile, index);
  if (!target) return kNoRequest;
  target->enabled = enabled ? 1 : 0;
  return device::op::kLighting;
}

int setButtonValue(MouseModel& model, int profile, int buttonIndex, int value, std::string_view groupId,
                   std::string_view macroId) {
  if (!validProfile(profile)) return kNoRequest;
  auto& table = model.bindings[static_cast<std::size_t>(profile)];
  const auto binding = table.find(buttonName(buttonIndex));
  if (binding == table.end()) return kNoRequest;
  MouseButtonBinding& target = binding->second;
  // The old value goes to previousValue first, so it can be restored if the new value cannot be
  // used.
  target.previousValue = target.value;
  target.value = value;
  // Macro ids are kept only for values 120 and above; any other value clears them, so no old macro
  // stays attached.
  const bool macro = value >= kFirstMacroValue;
  target.macroGroupId = macro ? std::string(groupId) : std::string();
  target.macroId = macro ? std::string(macroId) : std::string();
  return device::op::kKey;
}

std::string dpiRowLabel(const MouseDescription& description, int step) {
  // A step with no row in the description's DPI table gives an empty label.
  const auto row = description.dpiRows.find(step);
  return row == description.dpiRows.end() ? std::string() : row->second.label;
}

DpiSliderTexts dpiSliderTexts(const MouseModel& model, int profile) {
  const MouseDescription& description = model.description;
  DpiSliderTexts texts;
  // With no gears the minimum reads "Null". The maximum is "/ " plus the label of the last row,
  // e.g. dpiGearNum 6 gives "/ " and row 6's label, or just "/ " when that row is missing.
  texts.minimum = description.dpiGearNum < 1 ? "Null" : dpiRowLabel(description, 1);
  texts.maximum = "/ " + dpiRowLabel(description, description.dpiGearNum);
  if (validProfile(profile)) {
    // current stays empty when the profile or its current level is out of range.
    if (const DpiLevel* level =
            dpiLevel(model, profile, model.profiles[static_cast<std::size_t>(profile)].currentDpiLevel)) {
      texts.current = dpiRowLabel(description, level->step);
    }
  }
  return texts;
}

int settingsChange(const WindowMessage& message, MousePageSettings& settings, MouseApplyFlags& flags) {
  const int value = static_cast<int>(message.wParam);
  switch (message.id) {
    case msg::kPowerSaving:
      // Power saving is sent as a lighting write because the image keeps the power-saving flag in
      // bit 6 of the lighting mode code; it sets no change flag.
      settings.savePowerSelect = value;
      return device::op::kLighting;
    case msg::kMouseSleepTime:
      settings.sleepTime = value;
      flags.sleepTimeChanged = true;
      return device::op::kPower;
    case msg::kPowerDownTime:
      settings.pdTime = value;
      flags.powerDownTimeChanged = true;
      return device::op::kPower;
    case msg::kStraightLineRipple:
      // One message carries both settings: wParam holds straight-line correction and lParam holds
      // ripple control.
      settings.straightLineCorrectEn = value;
      settings.rippleCtrlEn = static_cast<int>(message.lParam);
      flags.lineRippleChanged = true;
      return device::op::kPower;
    case msg::kLiftOff:
      settings.lodHeight = value;
      flags.liftOffChanged = true;
      return device::op::kPower;
    default:
      // Any other message changes nothing and requests no write.
      return kNoRequest;
  }
}

}  // namespace qel::mouse
