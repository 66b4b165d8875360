#pragma once
// Every message the main window takes, its timers and their interval: the one place
// that gives them numbers. The program's own messages (2025 ... 2074) travel through
// the message hub; the notification icon's two reach the window's logic directly.
// The numbers are fixed: layouts, tools and recorded runs know them.

#include <chrono>
#include <cstdint>

namespace qel::msg {

// The notification icon and its menu.
inline constexpr int kTrayIcon = 1025;  // lParam: the mouse message (tray:: below)
inline constexpr int kTrayMenu = 1027;  // payload: the clicked item's name (std::string)

namespace tray {
inline constexpr std::int64_t kLeftDoubleClick = 515;
inline constexpr std::int64_t kRightButtonUp = 517;
}  // namespace tray

// The program's own messages.
inline constexpr int kPopColorOk = 2025;           // colour picker -> owner: wParam mode, lParam 0xAARRGGBB
inline constexpr int kMacroItemClose = 2027;       // macro item editor kept its result (the page reads it)
inline constexpr int kPopSetValue = 2028;          // a value popup's answer for the page in front: wParam, lParam
inline constexpr int kRecordKeyUp = 2029;          // macro recording: lParam the scan code that arrived late (Tab)
inline constexpr int kDiscoveryResult = 2030;      // discovery worker: payload the scan (shell::DiscoveryResult)
inline constexpr int kMouseDpiEvent = 2031;        // device event of a DPI button: wParam value and group, lParam entry
inline constexpr int kDeviceEvent2 = 2032;         // device event of kind 2: wParam value (and group), lParam entry
inline constexpr int kDeviceConfig = 2034;         // the page in front has its device: wParam 1, lParam 1
inline constexpr int kMacroItemCancel = 2035;      // macro item editor cancelled or closed
inline constexpr int kUpdate = 2037;               // update check: wParam 1 at once (settings window), else 0
inline constexpr int kChangeLanguage = 2039;       // payload: the language code (std::shared_ptr<const std::string>)
inline constexpr int kDeviceEvent3 = 2040;         // device event of kind 3 (knob, buttons): wParam value, lParam entry
inline constexpr int kDeviceEvent4 = 2041;         // device event of kind 4: wParam value, lParam entry
inline constexpr int kHiddenStart = 2042;          // once after start: hide the window when started hidden
inline constexpr int kKeyboardStateReport = 2043;  // reader thread: wParam report byte 2, lParam byte 3
inline constexpr int kMouseButtonState = 2044;     // reader thread: wParam button 0-15, lParam 1 pressed
inline constexpr int kMacroUpdate = 2047;          // macro bindings changed: wParam who (macro_update:: below)
inline constexpr int kMouseApply = 2051;  // mouse write: wParam kind (bits 0-6) | kMouseApplyFull, lParam profile
inline constexpr int kMousePoll = 2053;   // mouse status poll: wParam 1 changed, lParam 1 page hears the byte
inline constexpr int kStopKeyboardTimer = 2054;   // the keyboard's status poll pauses (a long page operation)
inline constexpr int kStatusAnswer = 2055;        // poll worker: payload the status read (shell::StatusPollAnswer)
inline constexpr int kDestroySetting = 2056;      // the settings window closes
inline constexpr int kOverlay = 2057;             // wParam 1 shows the dark overlay, 0 hides it
inline constexpr int kMessagePopupDone = 2058;    // the message popup was answered: save and hide
inline constexpr int kApplyProgress = 2059;       // apply run: wParam progress:: below; the end carries the result
inline constexpr int kPowerSaving = 2060;         // settings window, mouse: wParam 1 power saving on
inline constexpr int kMouseSleepTime = 2061;      // settings window, mouse: wParam minutes
inline constexpr int kStraightLineRipple = 2062;  // settings window, mouse: wParam straight line, lParam ripple
inline constexpr int kLiftOff = 2063;             // settings window, mouse: wParam lift-off index
inline constexpr int kRefreshConnection = 2064;   // show the connection state again
inline constexpr int kBluetoothEvent = 2065;      // bridge thread: lParam the event code, payload its text
inline constexpr int kPowerDownTime = 2066;       // settings window, mouse: wParam minutes
inline constexpr int kKeyboardPoll = 2067;        // keyboard status poll: the same parameters
inline constexpr int kKeyboardApply = 2068;       // keyboard write: wParam command class, lParam profile
inline constexpr int kKeyboardSleepTime = 2069;   // settings popup: wParam the keyboard's sleep minutes
inline constexpr int kPopSelProfile = 2070;       // profile menu: wParam the added profile's index
inline constexpr int kUpdateProfileList = 2071;   // the keyboard's added profiles changed
inline constexpr int kClosePopupDone = 2072;      // the close popup is gone: overlay off, popup released
inline constexpr int kCloseSettings = 2073;       // wParam close option with lParam -1, or wParam -1 with remind
inline constexpr int kCloseAction = 2074;         // do what the close option says (hide or exit)

// wParam of kMouseApply: the whole profile rather than one kind of setting.
inline constexpr std::int64_t kMouseApplyFull = 0x80;

// wParam of kMacroUpdate: whose write changed the bindings.
namespace macro_update {
inline constexpr std::int64_t kFromMouse = 1;
inline constexpr std::int64_t kFromKeyboard = 2;
// The macro page deleted macros that keys or buttons play: the devices check at once.
inline constexpr std::int64_t kBoundMacroDeleted = 3;
}  // namespace macro_update

// wParam of kApplyProgress, the same for keyboard and mouse runs.
namespace progress {
inline constexpr std::int64_t kHide = 0;      // lParam 1: the overlay goes too
inline constexpr std::int64_t kShow = 1;      // lParam 1: with the overlay ("tranWnd", "ring")
inline constexpr std::int64_t kValue = 2;     // lParam: percent of a full send
inline constexpr std::int64_t kFinished = 3;  // the run ended; its result can be taken
}  // namespace progress

}  // namespace qel::msg

namespace qel::timer {

// The main window's status polls; an apply run stops its device's poll and starts
// it again when it ends.
inline constexpr int kMouseStatus = 2;
inline constexpr int kKeyboardStatus = 3;
inline constexpr std::chrono::milliseconds kStatusInterval{20000};

}  // namespace qel::timer
