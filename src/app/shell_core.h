#pragma once
// The main window's logic without the window. The window forwards its messages,
// timers and clicks here (UI thread) and implements ShellView; the pages reach it
// as their PageHost. Each duty is a part of its own:
//   DeviceSelection  the selected entry, the device list, the pages clicks open
//   StatusPolls      keyboard and mouse status polls, their timers, the busy flags
//   ApplyRequests    the write requests of the pages and the settings window
//   BluetoothEvents  the bridge's events
//   CloseBehaviour   the close option, the reminder, the exit routine
//   ShellAppearance  language and skin
//   DeviceInput      reader threads, event queue and dispatcher
// What is left here: creation and "windowinit", device changes, the tray, and
// handleMessage, which routes each message to its part.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/discovery_worker.h"
#include "app/page_host.h"
#include "app/settings.h"
#include "app/shell_appearance.h"
#include "app/shell_apply_requests.h"
#include "app/shell_bluetooth_events.h"
#include "app/shell_close.h"
#include "app/shell_device_input.h"
#include "app/shell_device_selection.h"
#include "app/shell_status_polls.h"
#include "app/shell_view.h"
#include "messaging/message_hub.h"

namespace qel {
class DeviceSession;
}

namespace qel::shell {

enum class DeviceChange { Arrival, Removal };

struct ShellOptions {
  std::string commandLine;  // the program's arguments as one text
  // Brings the log-on entry in line with the settings (the settings window's work).
  std::function<void(const AppSettings&)> syncLogOnEntry;
  // A device change found by discovery needs the selection settled: the window calls
  // settle() once the device has had a second to start. Unset: settled at once.
  std::function<void(DeviceChange)> settleLater;
};

class MainWindowCore final : public PageHost {
 public:
  MainWindowCore(AppSettings settings, MessageHub& hub, ShellView& view, ShellOptions options = {});
  // Stops the dispatcher and the reader threads. The hub must not hold a sender of
  // theirs waiting (shut it down or let the window's loop run first).
  ~MainWindowCore() override;
  MainWindowCore(const MainWindowCore&) = delete;
  MainWindowCore& operator=(const MainWindowCore&) = delete;

  // The window's id on the hub; set before windowInit().
  void setWindow(WindowId window);
  WindowId window() const { return window_; }

  // Creation, before "windowinit": language, light table, red point, log-on entry.
  void create();
  // "windowinit" from step 2 on: the dispatcher, discovery over the session (null:
  // no devices), selection, the Bluetooth registration result, the status timer,
  // hidden start, reader threads, close settings. The session must outlive this.
  // Returns with every entry absent; they fill in when the first scan's result
  // (msg::kDiscoveryResult) is handled.
  void windowInit(DeviceSession* session, int bridgeRegistration = 0);

  // Program messages (through the hub) and the icon's msg::kTrayIcon / msg::kTrayMenu (directly).
  std::int64_t handleMessage(const WindowMessage& message);
  void handleTimer(int timerId) { polls_.handleTimer(timerId); }

  // An interface arrived or went (UI thread): the discovery worker looks. When its
  // result changed an entry, ShellOptions::settleLater is asked to call settle().
  void deviceChanged(DeviceChange change, const std::string& path);
  // Every entry is looked for again (on the discovery worker).
  void rescan();
  void settle(DeviceChange change);
  // The user chose which plugged unit of the entry's model to use: commands and input
  // move to it, its card names it, and the open page checks what the unit holds. A
  // unit that is not plugged in (any more) changes nothing.
  void chooseUnit(std::size_t index, const std::string& unit);
  // A scan asked for has not been shown yet (UI thread).
  bool scansOut() const { return scansOut_ > 0; }
  // The first scan's result has been shown (or there is no session): the entries say
  // what is plugged in.
  bool firstScanShown() const { return firstScanShown_; }
  // The machine woke from suspend: a device may have forgotten its settings meanwhile,
  // so the pages of present devices check what they hold.
  void resumed();

  void closeClicked() { close_.closeClicked(); }
  void clickDevice(std::size_t index) {
    selection_.click(index);
    polls_.showCard();
    tellPresence();
  }
  // The navigation buttons of the keyboard and mouse pages.
  void clickNavigation(Page page) { clickDevice(selection_.navigationEntry(page)); }
  void switchSkin();
  void exitRoutine() { close_.exitRoutine(); }
  // Stops the threads (also done by the destructor).
  void stopThreads() {
    discovery_.reset();
    input_.stop();
    polls_.stopWorker();
  }

  // The apply workers end here (any thread is fine: the flags are atomic; the timers
  // go through the hub).
  void keyboardApplyFinished() { polls_.keyboardApplyFinished(); }
  void mouseApplyFinished() { polls_.mouseApplyFinished(); }

  // PageHost, and what else the pages share.
  ButtonMap& buttonMap() override { return input_.buttons(); }
  MouseOptionChanges takeMouseOptionChanges() override { return applies_.takeMouseOptionChanges(); }
  KnobFunctions& knobFunctions() { return input_.knob(); }
  DeviceEventQueue& eventQueue() { return input_.queue(); }
  const AppSettings& settings() const { return settings_; }
  DeviceSession* session() const { return selection_.session(); }

  // State, for the window and tests.
  int selectedEntry() const { return selection_.selectedEntry(); }
  bool deviceInUse() const { return selection_.deviceInUse(); }
  int lastOnline() const { return polls_.lastOnline(); }
  int bluetoothFailures() const { return bluetooth_.failures(); }
  bool keyboardBusy() const { return polls_.keyboardBusy(); }
  bool mouseBusy() const { return polls_.mouseBusy(); }
  // A status poll waits for its answer (UI thread).
  bool pollsOut() const { return polls_.pollsOut(); }
  int closeOption() const { return close_.closeOption(); }
  int remind() const { return close_.remind(); }
  int language() const { return appearance_.language(); }
  int pendingLanguage() const { return appearance_.pendingLanguage(); }
  bool silent() const { return silent_; }
  const std::string& resourceFolder() const { return appearance_.resourceFolder(); }
  const std::map<std::string, int>& lightTable() const { return appearance_.lightTable(); }
  std::vector<DeviceListItem> deviceList() const { return selection_.deviceList(); }
  bool bluetoothMode() const { return selection_.bluetoothMode(); }
  int online() const { return selection_.online(); }
  bool timerRunning(int timerId) const { return polls_.timerRunning(timerId); }

  const MouseOptionChanges& mouseOptionChanges() const { return applies_.mouseOptionChanges(); }
  int keyboardSleepValue() const { return applies_.keyboardSleepValue(); }
  std::pair<std::int64_t, std::int64_t> keyboardApplyRequest() const { return applies_.keyboardRequest(); }
  std::pair<std::int64_t, std::int64_t> mouseApplyRequest() const { return applies_.mouseRequest(); }

 private:
  // The pages of present devices check what their device holds.
  void checkPresentPages();
  // After the selection may have changed: handles, mouse poll, readers, the list and
  // what the pages hear.
  void followSelection();
  // Messages that only pass something on to a page.
  bool forwardToPage(const WindowMessage& message);
  void trayIcon(std::int64_t mouseMessage);
  void trayMenu(const std::string& item);
  void keyboardStateReport(std::int64_t byte2, std::int64_t byte3);
  // Tells each page whether its device is present.
  void tellPresence();
  // Pages whose device came back have what it lacks written.
  void tellReturned();
  void submitScan(DiscoveryRequest request);
  // msg::kDiscoveryResult: the scan's entries replace the window's, then the window
  // follows them as it did when it scanned itself.
  void takeScan(const DiscoveryResult& result);
  void afterFullScan();
  void afterChange(DeviceChange change, bool changed);

  AppSettings settings_;
  MessageHub& hub_;
  ShellView& view_;
  ShellOptions options_;
  WindowId window_ = kNoWindow;
  bool silent_ = false;
  int bridgeRegistration_ = 0;
  std::vector<std::size_t> returned_;  // entries found (again) since the last settle
  int scansOut_ = 0;                   // submitted to the worker and not yet taken
  bool firstScanShown_ = false;

  DeviceSelection selection_;
  StatusPolls polls_;
  ApplyRequests applies_;
  BluetoothEvents bluetooth_;
  CloseBehaviour close_;
  ShellAppearance appearance_;
  DeviceInput input_;
  std::unique_ptr<DiscoveryWorker> discovery_;  // last: stops before the parts its results reach
};

}  // namespace qel::shell
