#pragma once
// The window messages and timer of the mouse's writes (the main window routes them).

#include <chrono>

namespace qel::mouse {

// Colour picker -> its owner: wParam the picker's mode, lParam the colour.
inline constexpr int kMsgColourChosen = 2025;
// Mouse page -> main window after a single write: the macro page refreshes (wParam 1).
inline constexpr int kMsgMacroPageUpdate = 2047;
// Mouse page and settings messages -> main window: apply a write.
// wParam = command kind (bits 0-6) | kApplyFullFlag, lParam = the page's profile.
inline constexpr int kMsgApplyMouse = 2051;
inline constexpr int kApplyFullFlag = 0x80;
// Apply worker -> main window. wParam kProgressOn / kProgressOff with lParam 1 for a
// full write (overlay "tranWnd" with "ring" and "text_apply") and 0 for a single one
// (bar "apply_progress"); kApplyFinished when a run has ended, with the run's
// std::shared_ptr<const MouseApplyResult> as payload.
inline constexpr int kMsgApplyProgress = 2059;
inline constexpr int kProgressOff = 0;
inline constexpr int kProgressOn = 1;
inline constexpr int kApplyFinished = 3;  // as the keyboard's runs: 2 is a percentage
// Settings window -> main window: a power or sensor setting changed.
inline constexpr int kMsgSavePowerChanged = 2060;   // wParam "SavePowerSelect"
inline constexpr int kMsgSleepTimeChanged = 2061;   // wParam minutes
inline constexpr int kMsgLineRippleChanged = 2062;  // wParam straight-line, lParam ripple
inline constexpr int kMsgLiftOffChanged = 2063;     // wParam lift-off index
inline constexpr int kMsgPowerDownChanged = 2066;   // wParam minutes

// The main window's mouse status timer, started again when a write ends.
inline constexpr int kMouseStatusTimer = 2;
inline constexpr std::chrono::milliseconds kStatusTimerInterval{20000};

}  // namespace qel::mouse
