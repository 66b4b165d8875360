#pragma once
// What the main window tells a device page apart from its controls' notifications:
// the pages' half of the program messages, the device events and what the status
// polls and reader threads learn. A name that does not exist does not compile; the
// text of each is what a page's notification carries as its type.

#include <optional>
#include <string_view>

namespace qel::shell {

enum class PageNotification {
  ColourChosen,       // a colour picker's answer: wParam mode, lParam 0xAARRGGBB
  MacroItemClosed,    // the macro item editor kept its result
  MacroItemCanceled,  // the macro item editor was cancelled
  PopSetValue,        // a value popup's answer
  RecordKeyUp,        // macro recording: lParam the late scan code
  DeviceConfig,       // the page has its device: adopt its profile, write what it lacks
  StopPoll,           // the keyboard's status poll pauses
  MacroUpdate,        // macro bindings changed: wParam who
  PopSelProfile,      // wParam the added profile chosen for the current slot
  UpdateProfileList,  // the added profiles changed
  MenuClick,          // an item of the notification menu; the sender names the device kind
  DeviceEvent2031,    // a DPI button: wParam value and group, lParam entry
  DeviceEvent2032,
  DeviceEvent2040,
  DeviceEvent2041,
  StatusByte,       // a status poll's third byte: wParam
  LightingChanged,  // the keyboard changed its lighting itself
  DeviceProfile,    // the keyboard's own profile: wParam
  ButtonShown,      // wParam button 0-15, lParam 1 pressed
  DeviceResponse,   // a Bluetooth reply: wParam its response kind (5 keyboard, 6 mouse), payload the report
  DpiPopup,         // show the DPI popup: wParam the level
  Presence,         // the page's device came or went: wParam 1 present, 0 absent
  DeviceReturned,   // the page's device is back, or another unit took over: check what it holds
};

// The type text a page sees ("WM_DeviceConfig", "DeviceEvent2031", ...).
std::string_view pageNotificationName(PageNotification notification);
// The notification of a device event message (2031, 2032, 2040, 2041); nullopt for any other.
std::optional<PageNotification> deviceEventNotification(int messageId);

}  // namespace qel::shell
