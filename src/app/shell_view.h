#pragma once
// What the main window's logic asks of its window: the display, the pages, the
// popups and the window itself. The Qt window implements it; tests record the calls.
// Every call comes on the UI thread. The default bodies do nothing, so that a page
// not yet built simply ignores what is meant for it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/page_notification.h"
#include "app/shell_status.h"
#include "device/report_format.h"
#include "messaging/message_hub.h"

namespace qel::shell {

enum class Page { Current, Keyboard, Mouse, Macro };

// One device of the home page's list (the display copy of the catalogue).
struct DeviceListItem {
  std::size_t index = 0;
  int devType = 0;
  std::string uiTextName;
  std::string displayName;                         // the device's product name
  std::string normalImage, hotImage, pushedImage;  // relative to "res/"
  bool present = false;
  bool selected = false;
  std::string connectionImage;  // for a present device's card; empty when absent
  // Whether a present device can be reached: false for the keyboard behind a receiver
  // whose device is off, whose card then says "Offline" like the status card.
  bool online = false;
  // With two or more units of the model plugged in: the one in use (the card's name
  // says it) and all of them, for the card's choice; both empty otherwise.
  std::string unit;
  std::vector<std::string> units;
};

// A mouse status poll's answer and the card that shows it.
struct MouseStatusDisplay {
  std::size_t entry = 0;  // the polled mouse's catalogue entry
  std::string connectionImage;
  StatusReading reading;
  bool statusCard = false;  // the window's status card shows the mouse too
};

// What "ClickDevice" opens.
struct DevicePageRequest {
  std::size_t index = 0;
  int devType = 0;                     // 1 mouse, 2 keyboard
  std::string dockFolder;              // "/KeyboardDock/" or "/MouseDock/" (layouts, below the skin folder)
  std::filesystem::path deviceFolder;  // "./res/KeyboardDock/" + the entry's device folder
  // False: the page is opened again behind whatever page is shown (after a skin switch).
  bool bringToFront = true;
};

class ShellView {
 public:
  virtual ~ShellView() = default;

  // Display.
  virtual void showConnection(const ConnectionDisplay&) {}
  virtual void showKeyboardBattery(int /*percent*/, bool /*low*/) {}
  virtual void showMouseStatus(const MouseStatusDisplay&) {}
  // The status card's device did not answer its last poll (the card shows it).
  virtual void showNotResponding(Page) {}
  virtual void showDevices(const std::vector<DeviceListItem>&) {}
  virtual void hideRedPoint() {}
  virtual void applyLanguage(int /*index*/) {}

  // Pages.
  virtual void openDevicePage(const DevicePageRequest&) {}
  // Gives the page its device without showing it, so that writes meant for a
  // device whose page was never opened (the settings window's mouse options) have
  // a page to run them. A page that already has a device keeps it.
  virtual void prepareDevicePage(const DevicePageRequest&) {}
  // Whether the device of the page is present: a page of an absent device says so.
  virtual void showPagePresence(Page, bool /*present*/) {}
  // The page's device came back (or another unit of it took over), which may have lost
  // or never held its settings: the page has what it lacks written.
  virtual void deviceReturned(Page) {}
  virtual void notifyPage(Page, PageNotification, std::int64_t /*wParam*/, std::int64_t /*lParam*/,
                          const std::string& /*senderName*/ = {}) {}
  virtual void deviceEvent(int /*messageId*/, std::int64_t /*wParam*/, std::int64_t /*lParam*/) {}
  virtual void keyboardStatusByte(int) {}
  virtual void mouseStatusByte(int) {}
  virtual void keyboardLightingChanged() {}
  virtual void keyboardDeviceProfile(int) {}
  virtual void mouseButtonShown(int /*button*/, bool /*pressed*/) {}
  // A Bluetooth reply for the page it belongs to; kind is its response kind
  // (BluetoothResponseKind).
  virtual void deviceResponse(Page /*page*/, int /*kind*/, const device::Report&) {}
  virtual void saveKeyboardProfile() {}
  virtual void showDpiPopup(std::int64_t) {}
  // Apply workers; false when none could be started.
  virtual bool startKeyboardApply(std::int64_t, std::int64_t) { return false; }
  virtual bool startMouseApply(std::int64_t, std::int64_t) { return false; }
  virtual int mouseProfile() const { return 0; }

  // Popups and other windows.
  // A message box with the text of a language file's id.
  virtual void showMessage(const std::string& /*textId*/) {}
  virtual void closeMessagePopup() {}
  virtual void closeOpenPopup() {}
  virtual void showCloseDialog(int /*option*/, int /*remind*/) {}
  virtual void releaseClosePopup() {}
  virtual void destroySettingWindow() {}
  virtual void showOverlay(bool) {}
  // msg::kApplyProgress from an apply worker (a run's result travels as its payload).
  virtual void applyProgress(const WindowMessage&) {}
  virtual void showTrayMenu() {}
  virtual void startUpdate(bool /*now*/) {}

  // The window.
  virtual void restoreWindow() {}
  virtual void showWindow() {}
  virtual void hideWindow() {}
  // Hidden to the notification area (minimised where the desktop has none).
  virtual void hideToNotificationArea() {}
  // False when the skin's layout could not be loaded: the window keeps the skin it had.
  virtual bool reloadSkin(const std::string& /*skinFolder*/, int /*deviceType*/) { return true; }
  // The exit routine's end: icon removed, fonts unloaded, quit posted.
  virtual void removeTrayIcon() {}
  virtual void unloadFonts() {}
  virtual void quit() {}
};

}  // namespace qel::shell
