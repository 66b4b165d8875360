#pragma once
// The program's one top-level window, `CQelMainWnd` ("MainWnd.xml"): the header with
// skin, settings, minimise and close, the navigation, the connection and battery of
// the selected keyboard, the home page with the catalogue's devices, and the device
// pages. Its logic is shell::MainWindowCore; this class shows what the core asks for
// and hands it the window's notifications, messages, timers and device changes.

#include <QPointer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/autostart.h"
#include "app/language_file.h"
#include "app/shell_core.h"
#include "ui/shell/device_page.h"
#include "ui/shell/home_page.h"
#include "ui/shell/sleep_watch.h"
#include "ui/shell/tray_icon.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/layout_loader.h"
#include "ui/toolkit/standard_button_texts.h"
#include "ui/toolkit/ui_thread_queue.h"
#include "ui/toolkit/window.h"

class QMessageBox;
class QTimer;

namespace qel {
class DeviceSession;
namespace macro {
class MacroStore;
}
namespace update {
class UpdateRequester;
struct UpdateRequestOptions;
struct UpdateRequestResult;
}  // namespace update
namespace hid {
class BusWatcher;
class UdevMonitor;
}  // namespace hid
}  // namespace qel

namespace qel::ui {

struct MainWindowSetup {
  std::filesystem::path programFolder;  // holds res/ (the current folder while the program runs)
  std::filesystem::path settingsFile;   // res/Set.ini, or a copy of it
  std::string commandLine;
  DeviceSession* session = nullptr;  // not owned; null: no devices
  int bridgeRegistration = 0;
  // Follows the session's bus folder and, for real devices, udev.
  bool watchBus = true;
  bool watchUdev = false;
  // Brings the log-on entry in line with the settings (null: left alone).
  std::function<void(const AppSettings&)> syncLogOnEntry;
  // Where the settings window puts the log-on entry.
  AutostartPlace autostart;
  // How long a device gets to start before the selection is settled.
  std::chrono::milliseconds settleDelay{1000};
  // Makes the device pages (null: the program's own pages).
  std::function<std::unique_ptr<DevicePage>(shell::Page, const DevicePageServices&)> makePage;
  // Starts the watch for the wake-up from suspend (null: none).
  std::function<std::unique_ptr<SleepWatch>(WakeHandler)> watchSleep;
  // The installed program's own folder, which holds the updater programs. The program
  // folder above may be the user's writable copy, so they are never taken from there.
  std::filesystem::path installFolder;
  // Adjusts how the version check and the hand-over run (null: as shipped).
  std::function<void(update::UpdateRequestOptions&)> adjustUpdate;
  // Whether a notification area is there (null: the desktop is asked).
  TrayIcon::AreaProbe notificationArea;
};

class CQelMainWnd : public Window, public shell::ShellView {
 public:
  static constexpr const char* kLayoutName = "MainWnd.xml";
  static constexpr int kWidth = 990;
  static constexpr int kHeight = 690;

  CQelMainWnd(QtMessageHub& hub, MainWindowSetup setup);
  // Shuts the hub down first: no worker may wait on this window while its threads end.
  ~CQelMainWnd() override;

  // Creation: loads the layout (false with the error naming the file), then the
  // creation steps. "windowinit" follows the first show.
  bool create(QString* error = nullptr);

  shell::MainWindowCore& core() { return *core_; }
  const LayoutLoader& loader() const { return loader_; }
  HomePage& homePage() { return home_; }
  DevicePage* keyboardPage() const { return keyboardPage_.get(); }
  DevicePage* mousePage() const { return mousePage_.get(); }
  DevicePage* macroPage() const { return macroPage_.get(); }
  macro::MacroStore* macros() const { return macros_.get(); }
  shell::Page currentPage() const { return currentPage_; }
  bool trayShown() const { return tray_.inArea(); }
  TrayIcon& tray() { return tray_; }
  // A version check or update request is on its way (its answer not yet shown).
  bool updateRunning() const { return updateRunning_; }

  // A later copy of the program asked this one to show itself.
  void bringToFront();
  void selectPage(shell::Page page);

  // Hooks for the popups other parts of the program provide.
  void setClosePopup(std::function<void(int option, int remind)> open) { closePopup_ = std::move(open); }
  void setSettingsOpener(std::function<void()> open) { settingsOpener_ = std::move(open); }

  void notify(const Notification& notification) override;
  std::int64_t handleMessage(const WindowMessage& message) override;
  void handleTimer(int timerId) override;

  // ShellView.
  void showConnection(const shell::ConnectionDisplay& display) override;
  void showKeyboardBattery(int percent, bool low) override;
  void showNotResponding(shell::Page page) override;
  void showInCharge(bool shown);
  void showMouseStatus(const shell::MouseStatusDisplay& status) override;
  void showDevices(const std::vector<shell::DeviceListItem>& items) override;
  void hideRedPoint() override;
  void applyLanguage(int index) override;
  void openDevicePage(const shell::DevicePageRequest& request) override;
  void notifyPage(shell::Page page, shell::PageNotification what, std::int64_t wParam, std::int64_t lParam,
                  const std::string& senderName) override;
  void deviceEvent(int messageId, std::int64_t wParam, std::int64_t lParam) override;
  void keyboardStatusByte(int value) override;
  void mouseStatusByte(int value) override;
  void keyboardLightingChanged() override;
  void keyboardDeviceProfile(int profile) override;
  void mouseButtonShown(int button, bool pressed) override;
  void deviceResponse(shell::Page page, int kind, const device::Report& reply) override;
  void saveKeyboardProfile() override;
  void showDpiPopup(std::int64_t level) override;
  bool startKeyboardApply(std::int64_t wParam, std::int64_t lParam) override;
  bool startMouseApply(std::int64_t wParam, std::int64_t lParam) override;
  void prepareDevicePage(const shell::DevicePageRequest& request) override;
  void showPagePresence(shell::Page which, bool present) override;
  void deviceReturned(shell::Page which) override;
  int mouseProfile() const override;
  void showMessage(const std::string& textId) override;
  void closeMessagePopup() override;
  void closeOpenPopup() override;
  void showCloseDialog(int option, int remind) override;
  void showOverlay(bool shown) override;
  void applyProgress(const WindowMessage& message) override;
  void showTrayMenu() override;
  void startUpdate(bool now) override;
  void restoreWindow() override;
  void showWindow() override;
  void hideWindow() override;
  void hideToNotificationArea() override;
  bool reloadSkin(const std::string& skinFolder, int deviceType) override;
  void destroySettingWindow() override;
  void releaseClosePopup() override;
  void removeTrayIcon() override;
  void unloadFonts() override;
  void quit() override;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool bindLayout(QString* error);
  // "windowinit": devices, selection, polls, watchers, the notification icon.
  void initialise();
  void startWatchers();
  void deviceChanged(shell::DeviceChange change, const std::string& path);
  DevicePage* page(shell::Page page) const;
  void makePages();
  // Tells the page something the window's logic meant for it.
  void tellPage(DevicePage* target, shell::PageNotification what, std::int64_t wParam = 0, std::int64_t lParam = 0);
  PageDevice pageDevice(const shell::DevicePageRequest& request) const;
  // The status card's battery bar and text (whichever device the card follows).
  void showCardBattery(int percent, bool low);
  void checkNavigation(shell::Page page);
  QString programPath() const;
  void showBuiltInClosePopup(int option, int remind);
  void openSettings();
  void openVersionWindow();
  // Asks the update server on the requester's thread; the answer only sets the red points.
  void startVersionCheck();
  bool startUpdateJob(bool userRequest, std::int64_t wParam);
  update::UpdateRequestOptions updateOptions() const;
  void updateAnswered(const update::UpdateRequestResult& result);
  void showNewerVersion(bool known);
  void showUpdateMessage(const QString& text);
  // The current language's texts on every control that names one.
  void retranslate();
  // Damaged files met by any part of the program (on any thread), told once each.
  void showFileNotices();

  MainWindowSetup setup_;
  LayoutLoader loader_;
  std::unique_ptr<shell::MainWindowCore> core_;
  HomePage home_;
  std::unique_ptr<macro::MacroStore> macros_;
  DevicePageServices services_;
  std::unique_ptr<DevicePage> keyboardPage_, mousePage_, macroPage_;
  shell::Page currentPage_ = shell::Page::Keyboard;
  shell::Page shownPage_ = shell::Page::Current;  // the tab in front; Current is the home page
  bool initialised_ = false;                      // "windowinit" has run
  bool painted_ = false;                          // the window has been painted once
  bool initPending_ = false;                      // "windowinit" waits for that first paint
  TrayIcon tray_;
  QPointer<QWidget> overlay_;  // "tranWnd", a Qt child
  QPointer<QMessageBox> message_;
  QPointer<QMessageBox> fileNoticeBox_;
  QTimer* fileNoticeTimer_ = nullptr;
  QPointer<QMessageBox> closeBox_;
  QPointer<Window> closeWindow_;    // the close popup, a Qt child
  QPointer<Window> settingWindow_;  // the settings window, a Qt child
  QPointer<Window> versionWindow_;  // the version window, a Qt child
  std::unique_ptr<update::UpdateRequester> updater_;
  bool newerVersion_ = false;                       // the last check found a newer version (UI thread)
  bool updateRunning_ = false;                      // UI thread
  bool userRequestRunning_ = false;                 // the running request is a 2037: its answer is shown
  std::optional<std::int64_t> userRequestWaiting_;  // a 2037 that came while a check ran
  QPointer<QMessageBox> updateBox_;
  LanguageTexts texts_;
  StandardButtonTexts buttonTexts_;  // the OK, Cancel, Yes and No of every message box
  PrivateFonts fonts_;
  std::function<void(int, int)> closePopup_;
  std::function<void()> settingsOpener_;
  UiThreadQueue fromWatchers_;  // before the watchers: they post to it
  std::unique_ptr<hid::BusWatcher> busWatcher_;
  std::unique_ptr<SleepWatch> sleepWatch_;
  std::unique_ptr<hid::UdevMonitor> udevMonitor_;
};

}  // namespace qel::ui
