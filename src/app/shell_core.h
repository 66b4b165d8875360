#pragma once
// The main window's logic without the window: device selection, status polls and
// the connection and battery display, device changes, the device event queue with
// its dispatcher and the reader threads, Bluetooth events, every program message,
// the close behaviour, the skin switch and the exit routine. The window forwards its
// messages, timers and clicks here (UI thread) and implements ShellView.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/message_hub.h"
#include "app/settings.h"
#include "app/shell_device_events.h"
#include "app/shell_event_dispatcher.h"
#include "app/shell_input_reports.h"
#include "app/shell_view.h"

namespace qel {
class DeviceSession;
namespace device {
class ReaderThreads;
}
}  // namespace qel

namespace qel::shell {

inline constexpr const char* kBluetoothFailureText = "蓝牙连接失败，重启软件";
inline constexpr int kBluetoothFailuresShown = 6;

struct ShellOptions {
  std::string commandLine;  // the program's arguments as one text
  // Brings the log-on entry in line with the settings (the settings window's work).
  std::function<void(const AppSettings&)> syncLogOnEntry;
};

enum class DeviceChange { Arrival, Removal };

class MainWindowCore {
 public:
  MainWindowCore(AppSettings settings, MessageHub& hub, ShellView& view, ShellOptions options = {});
  // Stops the dispatcher and the reader threads. The hub must not hold a sender of
  // theirs waiting (shut it down or let the window's loop run first).
  ~MainWindowCore();
  MainWindowCore(const MainWindowCore&) = delete;
  MainWindowCore& operator=(const MainWindowCore&) = delete;

  // The window's id on the hub; set before windowInit().
  void setWindow(WindowId window) { window_ = window; }
  WindowId window() const { return window_; }

  // Creation, before "windowinit": language, light table, red point, log-on entry.
  void create();
  // "windowinit" from step 2 on: the dispatcher, discovery over the session (null:
  // no devices), selection, the Bluetooth registration result, the status timer,
  // hidden start, reader threads, close settings. The session must outlive this.
  void windowInit(DeviceSession* session, int bridgeRegistration = 0);

  // Program messages (through the hub) and the icon's 1025 / 1027 (directly).
  std::int64_t handleMessage(const WindowMessage& message);
  void handleTimer(int timerId);

  // An interface arrived or went (UI thread). True when the selection must be
  // settled: call settle() after the device has had a second to start.
  bool deviceChanged(DeviceChange change, const std::string& path);
  void settle(DeviceChange change);

  void closeClicked();
  void clickDevice(std::size_t index);
  void switchSkin();
  void exitRoutine();
  // Stops the threads (also done by the destructor).
  void stopThreads();

  // The apply workers end here (any thread is fine: the flags are atomic; the timers
  // go through the hub).
  void keyboardApplyFinished();
  void mouseApplyFinished();

  // Shared with the pages.
  ButtonMap& buttonMap() { return buttons_; }
  KnobFunctions& knobFunctions() { return knob_; }
  DeviceEventQueue& eventQueue() { return queue_; }
  const AppSettings& settings() const { return settings_; }
  DeviceSession* session() const { return session_; }

  // State, for the window and tests.
  int selectedEntry() const { return selectedEntry_; }
  bool deviceInUse() const { return deviceInUse_; }
  int lastOnline() const { return lastOnline_; }
  int bluetoothFailures() const { return bluetoothFailures_; }
  bool keyboardBusy() const { return keyboardBusy_; }
  bool mouseBusy() const { return mouseBusy_; }
  int closeOption() const { return closeOption_; }
  int remind() const { return remind_; }
  int language() const { return language_; }
  int pendingLanguage() const { return pendingLanguage_; }
  bool silent() const { return silent_; }
  const std::string& resourceFolder() const { return resourceFolder_; }
  const std::map<std::string, int>& lightTable() const { return lightTable_; }
  std::vector<DeviceListItem> deviceList() const;
  bool bluetoothMode() const;
  int online() const;
  bool timerRunning(int timerId) const { return timers_.count(timerId) != 0; }

  // The settings window's mouse options, kept until the mouse worker sends them.
  struct MouseOptionChanges {
    bool powerSaving = false, sleepTime = false, straightLineRipple = false, liftOff = false, powerDown = false;
    std::int64_t powerSavingValue = 0, sleepTimeValue = 0, straightLineValue = 0, rippleValue = 0, liftOffValue = 0,
                 powerDownValue = 0;
  };
  const MouseOptionChanges& mouseOptionChanges() const { return mouseOptions_; }
  MouseOptionChanges takeMouseOptionChanges();
  int keyboardSleepValue() const { return keyboardSleepValue_; }
  std::pair<std::int64_t, std::int64_t> keyboardApplyRequest() const { return keyboardApply_; }
  std::pair<std::int64_t, std::int64_t> mouseApplyRequest() const { return mouseApply_; }

 private:
  void keyboardPoll(std::int64_t changed, std::int64_t lParam);
  void mousePoll(std::int64_t changed, std::int64_t lParam);
  void applyKeyboardReading(int status, int battery, int third, bool fromPoll, std::int64_t lParam);
  void refreshConnection();
  // "windowinit" step 4; true when the selected entry number changed.
  bool selectDevice();
  void bluetoothEvent(std::int32_t code, const std::string& text);
  // 2039: the settings window chose the language with this code.
  void changeLanguage(const std::string& code);
  void trayIcon(std::int64_t mouseMessage);
  void trayMenu(const std::string& item);
  void keyboardApply(std::int64_t wParam, std::int64_t lParam);
  void mouseApply(std::int64_t wParam, std::int64_t lParam);
  void mouseOption(const WindowMessage& message);
  void closeSettings(std::int64_t wParam, std::int64_t lParam);
  void closeAction();
  void hideToNotificationArea();
  void keyboardStateReport(std::int64_t byte2, std::int64_t byte3);
  void startStatusTimer(int timerId);
  void stopStatusTimer(int timerId);
  void startReaders();
  void showDeviceList();
  int deviceTypeOf(std::int32_t index) const;

  AppSettings settings_;
  MessageHub& hub_;
  ShellView& view_;
  ShellOptions options_;
  WindowId window_ = kNoWindow;
  DeviceSession* session_ = nullptr;

  int selectedEntry_ = 1;
  bool deviceInUse_ = false;
  int lastOnline_ = 0;
  int bluetoothFailures_ = 0;
  int bridgeRegistration_ = 0;
  std::atomic<bool> keyboardBusy_{false};
  std::atomic<bool> mouseBusy_{false};
  int language_ = 0;
  int pendingLanguage_ = 0;
  std::string preResPath1_, preResPath2_;
  std::string resourceFolder_;
  int closeOption_ = 0;
  int remind_ = 0;
  bool silent_ = false;
  std::map<std::string, int> lightTable_;
  std::set<int> timers_;  // status timers that run
  std::pair<std::int64_t, std::int64_t> keyboardApply_{0, 0};
  std::pair<std::int64_t, std::int64_t> mouseApply_{0, 0};
  int keyboardSleepValue_ = 0;
  MouseOptionChanges mouseOptions_;
  // Link state when there is no session (no devices at all).
  std::unique_ptr<device::LinkState> idleState_;

  ButtonMap buttons_;
  KnobFunctions knob_;
  DeviceEventQueue queue_;
  std::vector<EntryTraits> traits_;  // fixed once the catalogue is loaded
  std::unique_ptr<EventDispatcher> dispatcher_;
  std::unique_ptr<InputReportProcessor> processor_;
  std::unique_ptr<device::ReaderThreads> readers_;

  device::LinkState& linkState() const;
};

}  // namespace qel::shell
