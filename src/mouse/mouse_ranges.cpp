/*
 * RangeWalk checks each model value against its allowed range, records every violation as a
 * ValueIssue, and clamps the value in place when fix is set. findOutOfRange walks a copy with fix
 * off, so the caller's model is untouched, while clampMouseValues walks the model itself. Issues
 * come out in walk order: buttons, DPI levels, lighting, current profile, then page settings.
 */
#include "mouse/mouse_ranges.h"

#include <algorithm>
#include <limits>

#include "mouse/mouse_button_functions.h"

namespace qel::mouse {
namespace {

// A new DPI level: off, on the first table row, white.
constexpr DpiLevel kAddedLevel{0, 1, 0xFFFFFFFFu};

class RangeWalk {
 public:
  // Only a reference to the checker is kept, so it must outlive the walk.
  RangeWalk(const MacroExists& macroExists, bool fix) : macroExists_(macroExists), fix_(fix) {}

  void walk(MouseModel& model) {
    buttons(model);
    dpi(model);
    lighting(model);
    if (model.main.currentProfile < 0 || model.main.currentProfile >= kProfileCount) {
      number(model.main.currentProfile, 0, kProfileCount - 1, "mouseconfig.mousemain.curporfile");
    }
    settings(model.pageSettings);
  }

  // Moves the list out; call it once, after walk.
  std::vector<ValueIssue> take() { return std::move(issues_); }

 private:
  void report(std::string member, std::string value, std::string allowed) {
    issues_.push_back({std::move(member), std::move(value), std::move(allowed)});
  }

  // For example a step of 12 with 8 rows reports "12" with allowed "1 ... 8", and with fix set
  // becomes 8.
  void number(int& value, int low, int high, const std::string& member) {
    if (value >= low && value <= high) return;
    report(member, std::to_string(value), std::to_string(low) + " ... " + std::to_string(high));
    if (fix_) value = std::clamp(value, low, high);
  }

  bool knownFunction(const MouseButtonBinding& binding) const {
    const int value = binding.value;
    // 21 is the lighting mode loop's second value: same bytes as 20.
    if (value == kNoFunction || value == 21 || findMouseFunction(value)) return true;
    if (value < kFirstMacroValue) return false;
    return !macroExists_ || macroExists_(binding);
  }

  void buttons(MouseModel& model) {
    for (std::size_t s = 0; s < kBindingSlots; ++s) {
      for (auto& [name, binding] : model.bindings[s]) {
        if (knownFunction(binding)) continue;
        const auto index = buttonIndex(name);
        const std::string member = "mouseconfig.mousekey." + name + "[" + std::to_string(s) + "]";
        report(member, std::to_string(binding.value),
               binding.value >= kFirstMacroValue ? "a macro that exists" : "a function the button list offers");
        if (!fix_) continue;
        // A name that buttonIndex does not know gets kNoFunction; the macro ids are cleared, so no
        // macro reference is left on a non-macro value.
        binding.value = index ? factoryButtonValue(model, *index) : kNoFunction;
        binding.macroGroupId.clear();
        binding.macroId.clear();
      }
    }
  }

  void dpi(MouseModel& model) {
    // Without a sensor table (no description read) only the lower end is known.
    const int rows = model.description.dpiGearNum > 0 ? model.description.dpiGearNum : std::numeric_limits<int>::max();
    for (std::size_t p = 0; p < kProfileCount; ++p) {
      MouseProfileSettings& profile = model.profiles[p];
      const std::string where = "mouseconfig.mouseadv[" + std::to_string(p) + "]";
      if (profile.dpiLevels.size() != kDpiLevelCount) {
        report(where, std::to_string(profile.dpiLevels.size()) + " DPI levels", std::to_string(kDpiLevelCount));
        // resize either cuts extra levels or pads with kAddedLevel, so the added levels are all
        // off.
        if (fix_) profile.dpiLevels.resize(kDpiLevelCount, kAddedLevel);
      }
      bool anyEnabled = false;
      for (std::size_t k = 0; k < profile.dpiLevels.size(); ++k) {
        DpiLevel& level = profile.dpiLevels[k];
        const std::string member = where + ".ctrl_MouseAdv_Dpi" + std::to_string(k);
        // Enabled is checked before it is counted, so with fix set a value of 5 first becomes 1;
        // without fix any non-zero value still counts as enabled.
        number(level.enabled, 0, 1, member + "[0]");
        number(level.step, 1, rows, member + "[1]");
        anyEnabled = anyEnabled || level.enabled != 0;
      }
      if (!anyEnabled) {
        report(where, "no DPI level enabled", "at least one enabled level");
        // Only level 0 is switched on; the current level check below then falls back to it.
        if (fix_ && !profile.dpiLevels.empty()) profile.dpiLevels[0].enabled = 1;
      }
      // The mouse cannot stand on a level that is missing or switched off.
      const DpiLevel* current = dpiLevel(model, static_cast<int>(p), profile.currentDpiLevel);
      if (!current || current->enabled == 0) {
        report(where + ".cruseldpi", std::to_string(profile.currentDpiLevel), "an enabled DPI level");
        if (fix_) {
          // The current level moves to the first enabled level, or to 0 when none is enabled.
          const auto on = std::find_if(profile.dpiLevels.begin(), profile.dpiLevels.end(),
                                       [](const DpiLevel& level) { return level.enabled != 0; });
          profile.currentDpiLevel =
              on == profile.dpiLevels.end() ? 0 : static_cast<int>(on - profile.dpiLevels.begin());
        }
      }
      number(profile.fireValue, kFireValueMin, kFireValueMax, where + ".firevalue");
      number(profile.reportRate, 0, kReportRateMax, where + ".rateusbvalue");
    }
  }

  void lighting(MouseModel& model) {
    const auto& modes = model.description.lightingModes;
    // The fallback is the first key in the container's order, or 0 when the description lists no
    // modes.
    const int fallbackMode = modes.empty() ? 0 : modes.begin()->first;
    for (std::size_t p = 0; p < kProfileCount; ++p) {
      for (std::size_t m = 0; m < kLightModeCount; ++m) {
        MouseLightMode& mode = model.lighting[p][m];
        const std::string where = "mouseconfig.mouseled[" + std::to_string(p) + "][" + std::to_string(m) + "]";
        // Without listed modes, any index from 0 to kLightModeCount - 1 is accepted.
        const bool modeKnown = modes.empty() ? mode.currentMode >= 0 && mode.currentMode < kLightModeCount
                                             : modes.contains(mode.currentMode);
        if (!modeKnown) {
          report(where + ".curselmode", std::to_string(mode.currentMode), "a lighting mode of this mouse");
          if (fix_) mode.currentMode = fallbackMode;
        }
        number(mode.brightness, kLightLevelMin, kLightLevelMax, where + ".brightnessvalue");
        number(mode.speed, kLightLevelMin, kLightLevelMax, where + ".frequencyvalue");
        number(mode.direction, 0, kDirectionMax, where + ".directionsel");
        // Only each colour's enabled flag is checked; colour values themselves are not.
        for (std::size_t c = 0; c < mode.colours.size(); ++c) {
          number(mode.colours[c].enabled, 0, 1, where + ".ctrl_MouseLed_Col" + std::to_string(c) + "[0]");
        }
      }
    }
  }

  void settings(MousePageSettings& settings) {
    number(settings.savePowerSelect, 0, 1, "Set.SavePowerSelect");
    number(settings.sleepTime, kMouseSleepMin, kMouseSleepMax, "Set.SleepTime");
    number(settings.pdTime, kPowerDownMin, kPowerDownMax, "Set.PDTime");
    number(settings.straightLineCorrectEn, 0, 1, "Set.StraightLineCorrectEn");
    number(settings.rippleCtrlEn, 0, 1, "Set.RippleCtrlEn");
    // Only the first two lift-off choices mean something.
    number(settings.lodHeight, 0, 1, "Set.LODHeight");
  }

  const MacroExists& macroExists_;
  bool fix_;
  std::vector<ValueIssue> issues_;
};

}  // namespace

std::string describeIssue(const ValueIssue& issue) {
  return issue.member + " = " + issue.value + " (allowed: " + issue.allowed + ")";
}

int factoryButtonValue(const MouseModel& model, int index) {
  if (index < 0 || index >= kMouseButtonKeyCount) return kNoFunction;
  // The description's default is accepted only if it is the no function value or a listed
  // function.
  const int value = model.description.buttonDefaults[static_cast<std::size_t>(index)];
  // A damaged description must not bring an unknown function back in.
  return value == kNoFunction || findMouseFunction(value) ? value : kNoFunction;
}

std::vector<ValueIssue> findOutOfRange(const MouseModel& model, const MacroExists& macroExists) {
  // The walk runs on a copy because it takes the model by reference and the caller's model is
  // const.
  MouseModel copy = model;
  RangeWalk walk(macroExists, false);
  walk.walk(copy);
  return walk.take();
}

std::vector<ValueIssue> clampMouseValues(MouseModel& model, const MacroExists& macroExists) {
  RangeWalk walk(macroExists, true);
  walk.walk(model);
  return walk.take();
}

}  // namespace qel::mouse
