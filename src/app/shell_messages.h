#pragma once
// The main window's messages: the program's own (2025 ... 2074, through the
// message hub) and the two the notification icon and its menu deliver.

namespace qel::shell {

namespace msg {
inline constexpr int kTrayIcon = 1025;  // lParam: the mouse message (517 right up, 515 left double click)
inline constexpr int kTrayMenu = 1027;  // payload: the clicked item's name
inline constexpr int kPopColorOk = 2025;
inline constexpr int kMacroItemClose = 2027;
inline constexpr int kPopSetValue = 2028;
inline constexpr int kRecordKeyUp = 2029;
inline constexpr int kMouseDpiEvent = 2031;
inline constexpr int kDeviceEvent2 = 2032;
inline constexpr int kDeviceConfig = 2034;
inline constexpr int kMacroItemCancel = 2035;
inline constexpr int kUpdate = 2037;
inline constexpr int kChangeLanguage = 2039;
inline constexpr int kDeviceEvent3 = 2040;
inline constexpr int kDeviceEvent4 = 2041;
inline constexpr int kHiddenStart = 2042;
// The reader threads' hand-overs to the UI thread (a device state report of the
// keyboard, a mouse button shown on the picture): the pages are touched only there.
inline constexpr int kKeyboardStateReport = 2043;  // wParam: report byte 2, lParam: byte 3
inline constexpr int kMouseButtonState = 2044;     // wParam: button 0-15, lParam: 1 pressed
inline constexpr int kMacroUpdate = 2047;
inline constexpr int kMouseApply = 2051;
inline constexpr int kMousePoll = 2053;
inline constexpr int kStopKeyboardTimer = 2054;
inline constexpr int kDestroySetting = 2056;
inline constexpr int kOverlay = 2057;
inline constexpr int kMessagePopupDone = 2058;
inline constexpr int kApplyProgress = 2059;
inline constexpr int kPowerSaving = 2060;
inline constexpr int kMouseSleepTime = 2061;
inline constexpr int kStraightLineRipple = 2062;
inline constexpr int kLiftOff = 2063;
inline constexpr int kRefreshConnection = 2064;
inline constexpr int kBluetoothEvent = 2065;
inline constexpr int kPowerDownTime = 2066;
inline constexpr int kKeyboardPoll = 2067;
inline constexpr int kKeyboardApply = 2068;
inline constexpr int kKeyboardSleepTime = 2069;
inline constexpr int kPopSelProfile = 2070;
inline constexpr int kUpdateProfileList = 2071;
inline constexpr int kClosePopupDone = 2072;
inline constexpr int kCloseSettings = 2073;
inline constexpr int kCloseAction = 2074;
}  // namespace msg

// The notification icon's mouse messages.
inline constexpr int kTrayRightButtonUp = 517;
inline constexpr int kTrayLeftDoubleClick = 515;

// The status timers: both tick every 20 s.
inline constexpr int kMouseTimer = 2;
inline constexpr int kKeyboardTimer = 3;
inline constexpr int kStatusTimerMs = 20000;

}  // namespace qel::shell
