#pragma once
// What every mouse value may be, taken from the page's controls and the device
// description: button functions the popup offers (or a bound macro that exists),
// DPI steps within the sensor table, lighting modes the model has, the sliders'
// ranges and the settings window's time ranges. Working files are clamped into
// these ranges, imports are refused outside them, and no write leaves without
// passing through clampMouseValues.

#include <functional>
#include <string>
#include <vector>

#include "mouse/mouse_model.h"

namespace qel::mouse {

inline constexpr int kFireValueMin = 0;  // "btn_MouseAdv_FireCtrl"
inline constexpr int kFireValueMax = 100;
inline constexpr int kLightLevelMin = 1;  // "slider_MouseLed_BrightVal", "slider_MouseLed_SpeedVal"
inline constexpr int kLightLevelMax = 5;
inline constexpr int kDirectionMax = 3;   // four direction buttons
inline constexpr int kReportRateMax = 3;  // "opt_MouseUsbRate0" ... 3
inline constexpr int kMouseSleepMin = 1;  // minutes, "Slider_Sleep_Time"
inline constexpr int kMouseSleepMax = 60;
inline constexpr int kPowerDownMin = 5;  // minutes, "Slider_PD_Time"
inline constexpr int kPowerDownMax = 120;

// One value outside its range: where it sits, in the file's terms
// ("mouseconfig.mouseadv[0].cruseldpi"), what it was and what is allowed.
struct ValueIssue {
  std::string member;
  std::string value;
  std::string allowed;
};

// "member = value (allowed: ...)", for debug lines and messages.
std::string describeIssue(const ValueIssue& issue);

// Answers whether the macro a binding of 120 and above names exists; an empty
// checker takes every macro binding as valid (the writer then sends no function
// for a macro that is gone).
using MacroExists = std::function<bool(const MouseButtonBinding&)>;

// Every value of the model that its control or the device does not allow; the
// description (DPI rows, lighting modes, button defaults) must be filled.
std::vector<ValueIssue> findOutOfRange(const MouseModel& model, const MacroExists& macroExists = {});

// Brings every value into range and returns what it changed: a button function
// nobody knows becomes the button's factory function ("K%d_DEF"), a number is
// clamped to its nearest allowed value, missing DPI levels are added (disabled),
// a profile without an enabled level gets its first level back.
std::vector<ValueIssue> clampMouseValues(MouseModel& model, const MacroExists& macroExists = {});

// The factory function of page button index (0 for a button the description
// gives none).
int factoryButtonValue(const MouseModel& model, int index);

}  // namespace qel::mouse
