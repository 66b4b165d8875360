#pragma once
// The mouse's power and sensor settings in section "Set" of the settings file
// ("res/Set.ini"). Read afresh when the page is filled; written back after a write
// to the mouse and, from section "Reset", by a reset.

#include <filesystem>

#include "mouse/mouse_model.h"

namespace qel::mouse {

// "SavePowerSelect", "SleepTime", "PDTime", "StraightLineCorrectEn", "RippleCtrlEn",
// "LODHeight"; missing or non-numeric values read as 0.
MousePageSettings readPageSettings(const std::filesystem::path& settingsFile);

// What a write to the mouse stores back: "LODHeight", "SleepTime",
// "StraightLineCorrectEn" and "RippleCtrlEn", each as "%d".
bool writeAppliedPageSettings(const std::filesystem::path& settingsFile, const MousePageSettings& settings);

// Copies "LODHeight", "SleepTime", "PDTime", "StraightLineCorrectEn" and
// "RippleCtrlEn" from section "Reset" into "Set".
bool restoreFactoryPageSettings(const std::filesystem::path& settingsFile);

// Copies those five keys of section "Set" from one file to another (keys the source
// lacks stay as they are): what a reset keeps for its undo, and what the undo puts back.
bool copyResetPageSettings(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qel::mouse
