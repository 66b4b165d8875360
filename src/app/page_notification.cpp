/*
 * Gives each page notification the type text a page receives, and maps the four device event
 * message ids to their notifications. The switch lists the enumerators with no default branch; any
 * value it does not match falls to the empty return below.
 */
#include "app/page_notification.h"

#include "messaging/messages.h"

namespace qel::shell {

std::string_view pageNotificationName(PageNotification notification) {
  // Some texts differ from the enumerator names: ColourChosen is "popcolor_ok", DeviceConfig
  // "WM_DeviceConfig", MenuClick "MyMenuClick".
  switch (notification) {
    case PageNotification::ColourChosen:
      return "popcolor_ok";
    case PageNotification::MacroItemClosed:
      return "macsetclose";
    case PageNotification::MacroItemCanceled:
      return "macsetcancel";
    case PageNotification::PopSetValue:
      return "PopSetValue";
    case PageNotification::RecordKeyUp:
      return "RecordKeyUp";
    case PageNotification::DeviceConfig:
      return "WM_DeviceConfig";
    case PageNotification::StopPoll:
      return "StopPoll";
    case PageNotification::MacroUpdate:
      return "MacroUpdate";
    case PageNotification::PopSelProfile:
      return "PopSelProfile";
    case PageNotification::UpdateProfileList:
      return "UpdateProfileList";
    case PageNotification::MenuClick:
      return "MyMenuClick";
    case PageNotification::DeviceEvent2031:
      return "DeviceEvent2031";
    case PageNotification::DeviceEvent2032:
      return "DeviceEvent2032";
    case PageNotification::DeviceEvent2040:
      return "DeviceEvent2040";
    case PageNotification::DeviceEvent2041:
      return "DeviceEvent2041";
    case PageNotification::StatusByte:
      return "StatusByte";
    case PageNotification::LightingChanged:
      return "LightingChanged";
    case PageNotification::DeviceProfile:
      return "DeviceProfile";
    case PageNotification::ButtonShown:
      return "ButtonShown";
    case PageNotification::DeviceResponse:
      return "DeviceResponse";
    case PageNotification::DpiPopup:
      return "DpiPopup";
    case PageNotification::Presence:
      return "Presence";
    case PageNotification::DeviceReturned:
      return "DeviceReturned";
  }
  // Reached only by a value that matches no enumerator, such as one cast from an int; the page
  // then sees an empty type.
  return {};
}

std::optional<PageNotification> deviceEventNotification(int messageId) {
  // The ids come from the msg constants and the enumerator names carry the event numbers; any
  // other message id gives nullopt.
  switch (messageId) {
    case msg::kMouseDpiEvent:
      return PageNotification::DeviceEvent2031;
    case msg::kDeviceEvent2:
      return PageNotification::DeviceEvent2032;
    case msg::kDeviceEvent3:
      return PageNotification::DeviceEvent2040;
    case msg::kDeviceEvent4:
      return PageNotification::DeviceEvent2041;
    default:
      return std::nullopt;
  }
}

}  // namespace qel::shell
