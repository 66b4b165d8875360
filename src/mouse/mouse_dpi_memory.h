#pragma once
// The DPI step of every level of profiles 0 ... 2, kept in the device description
// file (section "ChipReset%d" of the mouse's chip number) besides the working file.

#include <filesystem>

#include "knowledge/device_feature_keys.h"
#include "mouse/mouse_model.h"

namespace qel::mouse {

// The eight steps of each profile: a step below 1 as 1, a level the profile lacks as 0.
MouseDpiValues dpiStepsOf(const MouseModel& model);

// Takes the steps into the profiles' levels. Values of 0 or below (a missing key or
// a short list) leave the level's step alone: no step is ever below 1.
void applyDpiSteps(MouseModel& model, const MouseDpiValues& steps);

// Writes "profile0" ... "profile2" of the model's chip; a level the model lacks
// keeps its stored step.
bool storeDpiSteps(const std::filesystem::path& deviceFolder, const MouseModel& model);

}  // namespace qel::mouse
