#include "app/shell_core.h"

#include <memory>

#include "app/device_session.h"
#include "app/language_table.h"
#include "app/shell_hotplug.h"
#include "app/shell_messages.h"
#include "device/bluetooth_text.h"
#include "device/command_record.h"
#include "device/reader_threads.h"
#include "platform/debug_log.h"
#include "platform/text.h"

namespace qel::shell {
namespace {

constexpr std::size_t kCableEntry = 0;     // selected entry 1
constexpr std::size_t kReceiverEntry = 1;  // selected entry 2

const std::string* payloadText(const WindowMessage& message) {
  if (const auto* shared = std::any_cast<std::shared_ptr<const std::string>>(&message.payload)) {
    return shared->get();
  }
  return std::any_cast<std::string>(&message.payload);
}

}  // namespace

MainWindowCore::MainWindowCore(AppSettings settings, MessageHub& hub, ShellView& view, ShellOptions options)
    : settings_(std::move(settings)), hub_(hub), view_(view), options_(std::move(options)) {
  resourceFolder_ = settings_.resourceFolderText();
  silent_ = isSilentCommandLine(options_.commandLine);
}

MainWindowCore::~MainWindowCore() { stopThreads(); }

void MainWindowCore::stopThreads() {
  // Readers first: they feed the queue the dispatcher drains.
  readers_.reset();
  if (dispatcher_) dispatcher_->stop();
}

device::LinkState& MainWindowCore::linkState() const {
  if (session_) return session_->link().linkState();
  return *idleState_;
}

bool MainWindowCore::bluetoothMode() const { return session_ && linkState().bluetoothMode != 0; }

int MainWindowCore::online() const { return session_ ? linkState().online.load() : 0; }

void MainWindowCore::create() {
  language_ = pendingLanguage_ = settings_.language();
  lightTable_ = settings_.publicLed();
  view_.applyLanguage(language_);
  view_.hideRedPoint();
  if (settings_.automaticallyOpenEn() == 0 && options_.syncLogOnEntry) options_.syncLogOnEntry(settings_);
}

void MainWindowCore::windowInit(DeviceSession* session, int bridgeRegistration) {
  silent_ = isSilentCommandLine(options_.commandLine);
  session_ = session;
  if (!session_) idleState_ = std::make_unique<device::LinkState>();

  // Discovery: the catalogue with its presence scan.
  if (session_) {
    session_->loadCatalogue();
    for (const DeviceEntry& entry : session_->entries()) traits_.push_back({entry.devType, entry.isUsb != 0});
  }
  dispatcher_ = std::make_unique<EventDispatcher>(
      queue_, hub_, window_, [this](std::int32_t index) { return deviceTypeOf(index); }, buttons_);
  dispatcher_->start();

  selectDevice();
  clickDevice(0);
  showDeviceList();

  bridgeRegistration_ = bridgeRegistration;
  if (!bluetoothMode()) {
    keyboardPoll(0, 1);
    startStatusTimer(kKeyboardTimer);
  }
  // The mouse page keeps the mouse's poll going; until it is open the window starts it
  // for a present mouse, so the home page shows the mouse's state too.
  if (session_) {
    if (const auto mouse = session_->firstPresent(device::DeviceKind::Mouse)) {
      linkState().setOpenWriteHandle(session_->entries()[*mouse].writeHandle);
      mousePoll(0, 1);
      startStatusTimer(kMouseTimer);
    }
  }

  hub_.post(window_, {msg::kHiddenStart, 0, 0, {}});
  startReaders();

  if (options_.syncLogOnEntry) options_.syncLogOnEntry(settings_);
  preResPath1_ = settings_.preResPath1();
  preResPath2_ = settings_.preResPath2();
  closeOption_ = settings_.closeOption();
  remind_ = settings_.remind();
}

int MainWindowCore::deviceTypeOf(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= traits_.size()) return 0;
  return traits_[static_cast<std::size_t>(index)].devType;
}

void MainWindowCore::startReaders() {
  if (!session_) return;
  if (!readers_) {
    processor_ = std::make_unique<InputReportProcessor>(linkState(), queue_, hub_, window_, traits_, knob_, buttons_);
    readers_ = std::make_unique<device::ReaderThreads>(
        [this](std::size_t index, std::span<const std::uint8_t> report) { processor_->process(index, report); });
    session_->finder().setPresenceListener(
        [this](std::size_t index, const DeviceEntry& entry) { readers_->update(index, entry); });
  }
  readers_->startMissing(session_->entries());
}

bool MainWindowCore::selectDevice() {
  const int before = selectedEntry_;
  auto& state = linkState();
  const auto* entries = session_ ? &session_->entries() : nullptr;
  const auto present = [&](std::size_t index) {
    return entries && index < entries->size() && (*entries)[index].present != 0;
  };
  if (present(kCableEntry)) {
    selectedEntry_ = 1;
    state.online = 1;
    state.setSelectedWriteHandle((*entries)[kCableEntry].writeHandle);
    deviceInUse_ = true;
  } else if (present(kReceiverEntry)) {
    selectedEntry_ = 2;
    state.setSelectedWriteHandle((*entries)[kReceiverEntry].writeHandle);
    deviceInUse_ = true;
  } else {
    state.online = 0;
    selectedEntry_ = 1;
    deviceInUse_ = false;
  }
  return before != selectedEntry_;
}

std::vector<DeviceListItem> MainWindowCore::deviceList() const {
  std::vector<DeviceListItem> items;
  if (!session_) return items;
  const auto& entries = session_->entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const DeviceEntry& entry = entries[i];
    items.push_back({i, entry.devType, entry.uiTextName,
                     entry.devNames.empty() ? entry.uiTextName : entry.devNames.front(), entry.normalImage,
                     entry.hotImage, entry.pushedImage, entry.present != 0,
                     static_cast<int>(i) + 1 == selectedEntry_ && entry.devType == 2});
  }
  return items;
}

void MainWindowCore::showDeviceList() { view_.showDevices(deviceList()); }

void MainWindowCore::clickDevice(std::size_t index) {
  if (!session_ || index >= session_->entries().size()) {
    view_.openDevicePage({index, device::deviceTypeOf(device::DeviceKind::Keyboard), "/KeyboardDock/", {}});
    return;
  }
  const DeviceEntry& entry = session_->entries()[index];
  const bool mouse = entry.devType == device::deviceTypeOf(device::DeviceKind::Mouse);
  linkState().deviceType = device::deviceTypeOf(mouse ? device::DeviceKind::Mouse : device::DeviceKind::Keyboard);
  if (entry.present) {
    deviceInUse_ = true;
    if (mouse) linkState().setOpenWriteHandle(entry.writeHandle);
  }
  view_.openDevicePage({index, entry.devType, mouse ? "/MouseDock/" : "/KeyboardDock/",
                        std::filesystem::path("./res") / entry.devFolder});
}

// ---- Status polls and the connection display ----

void MainWindowCore::keyboardPoll(std::int64_t changed, std::int64_t lParam) {
  if (keyboardBusy_.exchange(true)) return;
  auto& state = linkState();
  int online = state.online;
  if (session_ && state.bluetoothMode != 0) {
    // The answer comes back as a Bluetooth device response.
    auto& record = session_->link().commandRecord(device::DeviceKind::Keyboard);
    record.clear();
    record.operation = device::op::kStatus;
    session_->link().DeviceRead(device::DeviceKind::Keyboard);
  } else if (session_) {
    auto& record = session_->link().commandRecord(device::DeviceKind::Keyboard);
    record.clear();
    record.operation = device::op::kStatus;
    if (session_->link().DeviceRead(device::DeviceKind::Keyboard)) {
      const StatusReading reading = decodeKeyboardStatus(selectedEntry_, record.triple.f1, record.triple.f2);
      online = reading.online;
      state.online = online;
      view_.showKeyboardBattery(reading.percent, reading.low);
      view_.showInCharge(online != 0 && reading.charging);
      if (online && lParam == 1) view_.keyboardStatusByte(record.triple.f3);
    } else if (selectedEntry_ == 2 && lParam == 1) {
      online = 0;
      state.online = 0;
    }
  }
  if (online != lastOnline_ || changed != 0) refreshConnection();
  lastOnline_ = online;
  keyboardBusy_ = false;
}

void MainWindowCore::mousePoll(std::int64_t /*changed*/, std::int64_t lParam) {
  if (mouseBusy_.exchange(true)) return;
  if (session_ && linkState().bluetoothMode == 0) {
    const auto mouse = session_->firstPresent(device::DeviceKind::Mouse);
    auto& record = session_->link().commandRecord(device::DeviceKind::Mouse);
    record.clear();
    record.operation = device::op::kStatus;
    if (mouse && session_->link().DeviceRead(device::DeviceKind::Mouse)) {
      const bool cable = session_->entries()[*mouse].isUsb != 0;
      const StatusReading reading = decodeMouseStatus(cable, record.triple.f1, record.triple.f2);
      view_.showMouseStatus(reading);
      if (reading.online && lParam == 1) view_.mouseStatusByte(record.triple.f3);
    }
  }
  mouseBusy_ = false;
}

void MainWindowCore::refreshConnection() {
  view_.showConnection(connectionDisplay(selectedEntry_, bluetoothMode(), online()));
}

// ---- Device changes ----

bool MainWindowCore::deviceChanged(DeviceChange change, const std::string& path) {
  if (!session_) return false;
  const auto listener = [this](std::size_t index, const DeviceEntry& entry) {
    if (readers_) readers_->update(index, entry);
  };
  const bool changed = change == DeviceChange::Arrival
                           ? handleArrival(session_->finder(), session_->entries(), path, listener)
                           : handleRemoval(session_->finder(), session_->entries(), path, listener);
  if (!changed) return false;
  showDeviceList();
  return true;
}

void MainWindowCore::settle(DeviceChange change) {
  if (!session_) return;
  const auto& entries = session_->entries();
  const bool cablePresent = !entries.empty() && entries[kCableEntry].present;
  if (change == DeviceChange::Arrival) {
    if (cablePresent) linkState().bluetoothMode = 0;
    const bool changed = selectDevice();
    keyboardPoll(changed ? 1 : 0, 1);
  } else if (cablePresent || linkState().bluetoothMode == 0) {
    const bool changed = selectDevice();
    keyboardPoll(changed ? 1 : 0, 1);
  }
  startReaders();
  showDeviceList();
}

// ---- Messages ----

std::int64_t MainWindowCore::handleMessage(const WindowMessage& message) {
  const std::int64_t w = message.wParam;
  const std::int64_t l = message.lParam;
  switch (message.id) {
    case msg::kTrayIcon:
      trayIcon(l);
      break;
    case msg::kTrayMenu:
      if (const std::string* item = payloadText(message)) trayMenu(*item);
      break;
    case msg::kPopColorOk:
      view_.notifyPage(Page::Current, "popcolor_ok", w, l);
      break;
    case msg::kMacroItemClose:
      view_.notifyPage(Page::Macro, "macsetclose", w, l);
      break;
    case msg::kMacroItemCancel:
      view_.notifyPage(Page::Macro, "macsetcancel", w, l);
      break;
    case msg::kPopSetValue:
      view_.notifyPage(Page::Current, "PopSetValue", w, l);
      break;
    case msg::kRecordKeyUp:
      view_.notifyPage(Page::Macro, "RecordKeyUp", w, l);
      break;
    case msg::kMouseDpiEvent:
      view_.deviceEvent(message.id, w, l);
      if (settings_.dpiPopEn() == 1) view_.showDpiPopup(w);
      break;
    case msg::kDeviceEvent2:
    case msg::kDeviceEvent3:
    case msg::kDeviceEvent4:
      view_.deviceEvent(message.id, w, l);
      break;
    case msg::kDeviceConfig:
      view_.notifyPage(Page::Current, "WM_DeviceConfig", w, l);
      break;
    case msg::kUpdate:
      view_.startUpdate(w == 1);
      break;
    case msg::kChangeLanguage:
      if (const std::string* code = payloadText(message)) changeLanguage(*code);
      break;
    case msg::kHiddenStart:
      if (settings_.startsHidden(options_.commandLine)) view_.hideWindow();
      break;
    case msg::kKeyboardStateReport:
      keyboardStateReport(w, l);
      break;
    case msg::kMouseButtonState:
      view_.mouseButtonShown(static_cast<int>(w), l != 0);
      break;
    case msg::kMacroUpdate:
      view_.notifyPage(Page::Macro, "MacroUpdate", w, l);
      break;
    case msg::kMouseApply:
      mouseApply(w, l);
      break;
    case msg::kMousePoll:
      mousePoll(w, l);
      break;
    case msg::kStopKeyboardTimer:
      if (!bluetoothMode()) stopStatusTimer(kKeyboardTimer);
      view_.notifyPage(Page::Keyboard, "StopPoll", w, l);
      break;
    case msg::kDestroySetting:
      view_.destroySettingWindow();
      break;
    case msg::kOverlay:
      view_.showOverlay(w == 1);
      break;
    case msg::kMessagePopupDone:
      view_.closeMessagePopup();
      view_.saveKeyboardProfile();
      view_.hideWindow();
      break;
    case msg::kApplyProgress:
      view_.applyProgress(message);
      break;
    case msg::kPowerSaving:
    case msg::kMouseSleepTime:
    case msg::kStraightLineRipple:
    case msg::kLiftOff:
    case msg::kPowerDownTime:
      mouseOption(message);
      break;
    case msg::kRefreshConnection:
      refreshConnection();
      break;
    case msg::kBluetoothEvent: {
      const std::string* text = payloadText(message);
      bluetoothEvent(static_cast<std::int32_t>(l), text ? *text : std::string());
      break;
    }
    case msg::kKeyboardPoll:
      keyboardPoll(w, l);
      break;
    case msg::kKeyboardApply:
      keyboardApply(w, l);
      break;
    case msg::kKeyboardSleepTime:
      keyboardSleepValue_ = static_cast<int>(w);
      keyboardApply(2, 0);
      break;
    case msg::kPopSelProfile:
      view_.notifyPage(Page::Keyboard, "PopSelProfile", w, l);
      break;
    case msg::kUpdateProfileList:
      view_.notifyPage(Page::Keyboard, "UpdateProfileList", w, l);
      break;
    case msg::kClosePopupDone:
      view_.showOverlay(false);
      view_.releaseClosePopup();
      break;
    case msg::kCloseSettings:
      closeSettings(w, l);
      break;
    case msg::kCloseAction:
      closeAction();
      break;
    default:
      debugLog("main window: message " + std::to_string(message.id) + " has no handler");
      return 0;
  }
  return 1;
}

void MainWindowCore::handleTimer(int timerId) {
  if (timerId == kMouseTimer) mousePoll(0, 0);
  if (timerId == kKeyboardTimer) keyboardPoll(0, 0);
}

void MainWindowCore::startStatusTimer(int timerId) {
  if (timers_.count(timerId)) return;
  if (hub_.startTimer(window_, timerId, std::chrono::milliseconds(kStatusTimerMs))) timers_.insert(timerId);
}

void MainWindowCore::stopStatusTimer(int timerId) {
  hub_.stopTimer(window_, timerId);
  timers_.erase(timerId);
}

void MainWindowCore::trayIcon(std::int64_t mouseMessage) {
  if (mouseMessage == kTrayRightButtonUp) {
    view_.showTrayMenu();
    return;
  }
  if (mouseMessage != kTrayLeftDoubleClick) return;
  if (!bluetoothMode()) {
    selectDevice();
    refreshConnection();
  }
  view_.restoreWindow();
}

void MainWindowCore::trayMenu(const std::string& item) {
  if (item == "exit") {
    exitRoutine();
  } else if (item == "show") {
    view_.showWindow();
  } else {
    static const char* const senders[] = {"", "MouseDevice", "KBDevice", "PadDevice"};
    const int kind = linkState().deviceType;
    view_.notifyPage(Page::Current, "MyMenuClick", 0, 0, kind >= 1 && kind <= 3 ? senders[kind] : "");
  }
}

void MainWindowCore::keyboardStateReport(std::int64_t byte2, std::int64_t byte3) {
  if (byte2 != 0) {
    view_.keyboardLightingChanged();
    if (!bluetoothMode()) stopStatusTimer(kKeyboardTimer);
  } else {
    view_.keyboardDeviceProfile(static_cast<int>(byte3));
  }
}

// ---- Apply requests ----

void MainWindowCore::keyboardApply(std::int64_t wParam, std::int64_t lParam) {
  if (!deviceInUse_ || keyboardBusy_.exchange(true)) return;
  keyboardApply_ = {wParam, lParam};
  if (!bluetoothMode()) stopStatusTimer(kKeyboardTimer);
  if (!view_.startKeyboardApply(wParam, lParam)) keyboardApplyFinished();
}

void MainWindowCore::mouseApply(std::int64_t wParam, std::int64_t lParam) {
  if (!deviceInUse_ || mouseBusy_.exchange(true)) return;
  mouseApply_ = {wParam, lParam};
  if (!bluetoothMode()) stopStatusTimer(kMouseTimer);
  if (!view_.startMouseApply(wParam, lParam)) mouseApplyFinished();
}

void MainWindowCore::keyboardApplyFinished() {
  keyboardBusy_ = false;
  if (!bluetoothMode()) hub_.startTimer(window_, kKeyboardTimer, std::chrono::milliseconds(kStatusTimerMs));
}

void MainWindowCore::mouseApplyFinished() {
  mouseBusy_ = false;
  if (!bluetoothMode()) hub_.startTimer(window_, kMouseTimer, std::chrono::milliseconds(kStatusTimerMs));
}

void MainWindowCore::mouseOption(const WindowMessage& message) {
  auto& o = mouseOptions_;
  switch (message.id) {
    case msg::kPowerSaving:
      o.powerSaving = true;
      o.powerSavingValue = message.wParam;
      break;
    case msg::kMouseSleepTime:
      o.sleepTime = true;
      o.sleepTimeValue = message.wParam;
      break;
    case msg::kStraightLineRipple:
      o.straightLineRipple = true;
      o.straightLineValue = message.wParam;
      o.rippleValue = message.lParam;
      break;
    case msg::kLiftOff:
      o.liftOff = true;
      o.liftOffValue = message.wParam;
      break;
    case msg::kPowerDownTime:
      o.powerDown = true;
      o.powerDownValue = message.wParam;
      break;
    default:
      return;
  }
  mouseApply(2, view_.mouseProfile());
}

MainWindowCore::MouseOptionChanges MainWindowCore::takeMouseOptionChanges() {
  MouseOptionChanges taken = mouseOptions_;
  mouseOptions_ = {};
  return taken;
}

// ---- Bluetooth ----

void MainWindowCore::bluetoothEvent(std::int32_t code, const std::string& text) {
  debugLog("bluetooth event " + std::to_string(code) + ": " + text);
  auto& state = linkState();
  switch (code) {
    case 1:
      state.bluetoothMode = 1;
      bluetoothFailures_ = 0;
      return;
    case 2: {
      state.bluetoothMode = 0;
      const bool changed = selectDevice();
      keyboardPoll(changed ? 1 : 0, 1);
      refreshConnection();
      return;
    }
    case 3:
      if (++bluetoothFailures_ >= kBluetoothFailuresShown) {
        bluetoothFailures_ = 0;
        view_.showMessage(kBluetoothFailureText);
      }
      return;
    case 16: {
      state.bluetoothMode = 1;
      const int percent = std::clamp(parseLeadingInt(text), 0, 100);
      view_.showKeyboardBattery(percent, isLowBattery(percent, true));
      return;
    }
    case 17:
      if (session_) {
        auto& record = session_->link().commandRecord(device::DeviceKind::Keyboard);
        record.clear();
        record.operation = device::op::kBridgeQuery;
        session_->link().DeviceWrite(device::DeviceKind::Keyboard);
      }
      return;
    default:
      break;
  }
  const int kind = (code >> 8) & 0xFF;
  if (code < 0x500 || (kind != 5 && kind != 6)) return;
  state.bluetoothMode = 1;
  const auto reply = device::parseReportText(text);
  if (!reply) {
    debugLog("bluetooth event " + std::to_string(code) + ": the reply is not a report text");
    return;
  }
  // A status reply answers the keyboard's poll: the display follows it as over USB.
  if (kind == 5 && ((*reply)[3] & 0x7F) == device::op::kStatus) {
    const auto* data = reply->data() + device::kReplyDataOffset;
    const StatusReading reading = decodeKeyboardStatus(selectedEntry_, data[0], data[1]);
    view_.showKeyboardBattery(reading.percent, isLowBattery(reading.percent, true));
    refreshConnection();
  }
  view_.deviceResponse(kind, *reply);
}

void MainWindowCore::changeLanguage(const std::string& code) {
  const int index = languageIndexOfCode(code);
  if (index < 0) {
    debugLog("main window: no language with the code \"" + code + "\"");
    return;
  }
  pendingLanguage_ = index;
  settings_.setLanguage(index);
  language_ = index;
  view_.applyLanguage(index);
}

// ---- Close, skin, exit ----

void MainWindowCore::closeClicked() {
  if (keyboardBusy_) return;
  view_.closeOpenPopup();
  if (remind_ != 0) {
    view_.showCloseDialog(closeOption_, remind_);
  } else if (closeOption_ == 1) {
    exitRoutine();
  } else {
    view_.saveKeyboardProfile();
    hideToNotificationArea();
  }
}

void MainWindowCore::closeSettings(std::int64_t wParam, std::int64_t lParam) {
  const auto valid = [](std::int64_t value) { return value == 0 || value == 1; };
  if (lParam == -1) {
    if (!valid(wParam)) {
      debugLog("close settings: option " + std::to_string(wParam) + " is neither 0 nor 1");
      return;
    }
    closeOption_ = static_cast<int>(wParam);
    settings_.setCloseOption(closeOption_);
  } else if (wParam == -1) {
    if (!valid(lParam)) {
      debugLog("close settings: remind " + std::to_string(lParam) + " is neither 0 nor 1");
      return;
    }
    remind_ = static_cast<int>(lParam);
    settings_.setRemind(remind_);
  }
}

void MainWindowCore::closeAction() {
  if (closeOption_ == 0) {
    view_.saveKeyboardProfile();
    hideToNotificationArea();
  } else {
    exitRoutine();
  }
}

void MainWindowCore::hideToNotificationArea() { view_.hideToNotificationArea(); }

void MainWindowCore::switchSkin() {
  const auto slash = resourceFolder_.find('/');
  const std::string inUse = slash == std::string::npos ? resourceFolder_ : resourceFolder_.substr(slash + 1);
  const std::string next = inUse != preResPath1_ ? preResPath1_ : preResPath2_;
  if (next.empty()) {
    debugLog("skin switch: no skin folder to switch to");
    return;
  }
  resourceFolder_ = "./" + next;
  settings_.setResPath(next);
  view_.reloadSkin(next, linkState().deviceType);
  clickDevice(0);
}

void MainWindowCore::exitRoutine() {
  view_.saveKeyboardProfile();
  view_.removeTrayIcon();
  view_.unloadFonts();
  view_.quit();
}

}  // namespace qel::shell
