#pragma once
// A page of the main window for one kind of device (keyboard, mouse) or for the
// macros. The window owns the pages; each fills its container from its layout
// ("KBKey.xml", "mousekey.xml", "tab_mac.xml"), gets the window's notifications while
// it is in front, and the calls of the window's logic that are meant for it.
//
// The page outlives a skin switch: attach() hands it the new container and it loads
// its layout again and shows its model there.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "app/page_notification.h"
#include "messaging/message_hub.h"
#include "ui/toolkit/notification.h"

class QWidget;

namespace qel {
class DeviceSession;
class LanguageTexts;
namespace macro {
class MacroStore;
}
namespace shell {
class PageHost;
}
}  // namespace qel

namespace qel::ui {

class LayoutLoader;
class Window;

// What every page works with; all of it outlives the pages.
struct DevicePageServices {
  Window* window = nullptr;          // the main window: layouts, controls' notifications, messages
  DeviceSession* session = nullptr;  // null: no devices
  std::filesystem::path programFolder;
  std::filesystem::path settingsFile;
  macro::MacroStore* macros = nullptr;   // the program's one macro store
  const LanguageTexts* texts = nullptr;  // the current language; changes before retranslate()
  shell::PageHost* host = nullptr;       // the window's logic; null: pages run on their own (tests)
};

// A page notification as the pages receive it, and the test for one: the pages
// name them by the enum, so a misspelt name does not compile.
inline Notification pageNotification(shell::PageNotification which, std::int64_t wParam = 0, std::int64_t lParam = 0) {
  const std::string_view name = shell::pageNotificationName(which);
  Notification n;
  n.type = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  n.wParam = wParam;
  n.lParam = lParam;
  return n;
}
inline bool isPageNotification(const Notification& n, shell::PageNotification which) {
  const std::string_view name = shell::pageNotificationName(which);
  return n.type == QLatin1String(name.data(), static_cast<qsizetype>(name.size()));
}

// The device the page works on now.
struct PageDevice {
  QString name;                        // the product name shown
  std::filesystem::path deviceFolder;  // "./res/KeyboardDock/<model>" or "./res/MouseDock/<model>"
  std::size_t index = 0;               // its catalogue entry
  int devType = 0;                     // 1 mouse, 2 keyboard
};

class DevicePage {
 public:
  virtual ~DevicePage() = default;

  // The container the page fills (again, after a skin switch). Nothing is loaded yet.
  virtual void attach(QWidget& container) = 0;
  // Loads the layout into the container; false with the error naming the file.
  virtual bool load(const LayoutLoader& loader, QString* error = nullptr) = 0;
  virtual bool loaded() const = 0;
  // The device the page now works on (the keyboard and mouse pages).
  virtual void setDevice(const PageDevice&) {}
  // The window's notifications while the page is in front, and the logic's page
  // notifications (shell::PageNotification, see isPageNotification()) always.
  virtual void notify(const Notification& notification) = 0;
  // The window's logic asks for a write (msg::kKeyboardApply, msg::kMouseApply);
  // false when none was started (the logic then clears its busy flag at once).
  virtual bool startApply(std::int64_t /*wParam*/, std::int64_t /*lParam*/) { return false; }
  // msg::kApplyProgress from an apply worker (wParam msg::progress::...): at
  // kFinished the page takes the run's result, if the run was its own.
  // True when the message was the end of this page's run.
  virtual bool applyProgress(const WindowMessage&) { return false; }
  // The profile the page shows (the mouse's settings writes go to it).
  virtual int currentProfile() const { return 0; }
  // The window hides or the program ends: the current slot is kept.
  virtual void saveProfile() {}
  // The language changed: texts the page sets itself.
  virtual void retranslate() {}
  // The program ends: runs under way stop, nothing is left half-written.
  virtual void shutdown() {}
};

// Each page's own file makes it.
std::unique_ptr<DevicePage> makeKeyboardPage(const DevicePageServices& services);
std::unique_ptr<DevicePage> makeMousePage(const DevicePageServices& services);
std::unique_ptr<DevicePage> makeMacroPage(const DevicePageServices& services);

}  // namespace qel::ui
