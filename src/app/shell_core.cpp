/*
 * Builds the main window's parts and routes its messages: handleMessage() first sends a
 * bound-macro deletion to a check of the present pages, then passes the ids of a fixed table
 * straight to a page, then switches on the id to the part that owns it. Device discovery runs on a
 * DiscoveryWorker; each accepted scan counts in scansOut_, and its result comes back as
 * msg::kDiscoveryResult to takeScan(), which copies changed entries over the session's and notes
 * units that came back. After a scan the selection, the polls, the readers and the device list
 * follow the entries, and the pages hear which devices are present and which returned. The worker
 * exists only when windowInit() got a session.
 */
#include "app/shell_core.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "app/device_session.h"
#include "device/interface_name.h"
#include "platform/debug_log.h"

namespace qel::shell {
namespace {

// The messages that only tell a page something, with the page and what it hears.
struct PageForward {
  int messageId;
  Page page;
  PageNotification notification;
};
// forwardToPage() uses the first entry whose id matches; a message found here is answered 1 and
// never reaches the switch in handleMessage().
constexpr std::array kPageForwards{
    PageForward{msg::kPopColorOk, Page::Current, PageNotification::ColourChosen},
    PageForward{msg::kMacroItemClose, Page::Macro, PageNotification::MacroItemClosed},
    PageForward{msg::kMacroItemCancel, Page::Macro, PageNotification::MacroItemCanceled},
    PageForward{msg::kPopSetValue, Page::Current, PageNotification::PopSetValue},
    PageForward{msg::kRecordKeyUp, Page::Macro, PageNotification::RecordKeyUp},
    PageForward{msg::kDeviceConfig, Page::Current, PageNotification::DeviceConfig},
    PageForward{msg::kMacroUpdate, Page::Macro, PageNotification::MacroUpdate},
    PageForward{msg::kPopSelProfile, Page::Keyboard, PageNotification::PopSelProfile},
    PageForward{msg::kUpdateProfileList, Page::Keyboard, PageNotification::UpdateProfileList},
};

// The payload may be a shared pointer to a text or a text itself; any other payload gives null,
// and callers then skip the message or use an empty text.
const std::string* payloadText(const WindowMessage& message) {
  if (const auto* shared = std::any_cast<std::shared_ptr<const std::string>>(&message.payload)) {
    return shared->get();
  }
  return std::any_cast<std::string>(&message.payload);
}

}  // namespace

// silent_ reads options_ and the parts take selection_, polls_ and settings_ by reference; this
// works because members are initialised in declaration order and those are declared earlier.
MainWindowCore::MainWindowCore(AppSettings settings, MessageHub& hub, ShellView& view, ShellOptions options)
    : settings_(std::move(settings)),
      hub_(hub),
      view_(view),
      options_(std::move(options)),
      silent_(isSilentCommandLine(options_.commandLine)),
      selection_(view_),
      polls_(selection_, hub_, view_),
      applies_(selection_, polls_, view_),
      bluetooth_(selection_, polls_, view_),
      close_(settings_, polls_, view_),
      appearance_(settings_, view_),
      input_(hub_) {}

MainWindowCore::~MainWindowCore() { stopThreads(); }

void MainWindowCore::setWindow(WindowId window) {
  window_ = window;
  polls_.setWindow(window);
}

void MainWindowCore::create() {
  appearance_.create();
  view_.hideRedPoint();
  // Here the log-on entry is synced only when automaticallyOpenEn is 0; windowInit() syncs it
  // again whatever that setting is.
  if (settings_.automaticallyOpenEn() == 0 && options_.syncLogOnEntry) options_.syncLogOnEntry(settings_);
}

void MainWindowCore::windowInit(DeviceSession* session, int bridgeRegistration) {
  silent_ = isSilentCommandLine(options_.commandLine);
  selection_.attach(session);

  // Discovery: the catalogue now, its presence scan on the worker (the window shows
  // the entries absent until the result comes).
  if (session) session->loadCatalogue(CatalogueScan::Later);
  input_.start(session, window_);

  selection_.select();
  selection_.click(0);
  selection_.showDeviceList();

  bridgeRegistration_ = bridgeRegistration;
  polls_.start();

  // Hidden start goes through the hub as a message, where the settings decide from the command
  // line whether the window hides.
  hub_.post(window_, {msg::kHiddenStart, 0, 0, {}});
  input_.startReaders(selection_.linkState());

  tellPresence();
  if (options_.syncLogOnEntry) options_.syncLogOnEntry(settings_);
  appearance_.loadSkins();
  close_.load();

  // The first full scan is submitted at once; its result sets firstScanShown_ in afterFullScan().
  if (session) {
    discovery_ = std::make_unique<DiscoveryWorker>(session->system(), session->entries(), hub_, window_);
    submitScan({DiscoveryRequest::Kind::Full, {}});
  } else {
    firstScanShown_ = true;  // nothing to look for
  }
}

// ---- Device changes ----

void MainWindowCore::deviceChanged(DeviceChange change, const std::string& path) {
  // Arrival and removal both scan with the interface's path; the result's kind later tells
  // afterChange() which it was.
  submitScan(
      {change == DeviceChange::Arrival ? DiscoveryRequest::Kind::Arrival : DiscoveryRequest::Kind::Removal, path});
}

void MainWindowCore::rescan() { submitScan({DiscoveryRequest::Kind::Full, {}}); }

void MainWindowCore::submitScan(DiscoveryRequest request) {
  if (!discovery_) return;
  if (DeviceSession* session = selection_.session()) {
    // The preferred units travel in entry order, one per entry, so a unit chosen in chooseUnit()
    // reaches the scan that follows.
    for (const DeviceEntry& entry : session->entries()) request.preferredUnits.push_back(entry.preferredUnit);
  }
  // Only a request the worker accepts counts as out.
  if (discovery_->submit(std::move(request))) ++scansOut_;
}

void MainWindowCore::takeScan(const DiscoveryResult& result) {
  // The count stops at zero, so a result without its own submit leaves it there.
  if (scansOut_ > 0) --scansOut_;
  DeviceSession* session = selection_.session();
  if (!session) return;
  auto& entries = session->entries();
  // Entries are matched by index, so a result of another length is dropped whole, before the
  // listing changes.
  if (result.entries.size() != entries.size()) {
    debugLog("discovery: a result of " + std::to_string(result.entries.size()) + " entries for a catalogue of " +
             std::to_string(entries.size()) + " is dropped");
    return;
  }
  selection_.setListing(result.interfaces);
  for (std::size_t index = 0; index < entries.size(); ++index) {
    DeviceEntry& entry = entries[index];
    const DeviceEntry& found = result.entries[index];
    if (entry.present == found.present && entry.devicePath == found.devicePath &&
        entry.readHandle == found.readHandle && entry.writeHandle == found.writeHandle) {
      continue;
    }
    // An entry with a new command handle is a unit that came (back): it may hold
    // nothing of what the pages show. Even a scan that leaves every entry present
    // may have replaced the handles (another unit of the model took over).
    if (found.present && found.writeHandle != entry.writeHandle) returned_.push_back(index);
    // Only an entry that goes from present to absent gets link status 255; others keep their
    // status.
    if (entry.present && !found.present) entry.linkStatus = 255;
    entry.present = found.present;
    entry.devicePath = found.devicePath;
    entry.inputCaps = found.inputCaps;
    entry.readHandle = found.readHandle;
    entry.writeHandle = found.writeHandle;
    // Unchanged entries were skipped above, so input hears only of entries that changed, with
    // their index.
    input_.entryChanged(index, entry);
  }
  switch (result.request.kind) {
    case DiscoveryRequest::Kind::Full:
      afterFullScan();
      break;
    case DiscoveryRequest::Kind::Arrival:
      afterChange(DeviceChange::Arrival, result.changed);
      break;
    case DiscoveryRequest::Kind::Removal:
      afterChange(DeviceChange::Removal, result.changed);
      break;
  }
}

void MainWindowCore::afterFullScan() {
  firstScanShown_ = true;
  // A full scan always reselects the polls, whatever it changed.
  polls_.reselect();
  followSelection();
}

void MainWindowCore::followSelection() {
  selection_.followEntries();
  polls_.followMouse();
  input_.startReaders(selection_.linkState());
  selection_.showDeviceList();
  tellPresence();
  tellReturned();
}

void MainWindowCore::afterChange(DeviceChange change, bool changed) {
  selection_.followEntries();
  tellPresence();
  if (!changed) {
    // Another unit took over at once: there is no settle to wait for.
    if (!returned_.empty()) selection_.showDeviceList();
    tellReturned();
    return;
  }
  selection_.showDeviceList();
  if (options_.settleLater) {
    options_.settleLater(change);
  } else {
    settle(change);
  }
}

void MainWindowCore::settle(DeviceChange change) {
  if (!selection_.session()) return;
  const bool cablePresent = selection_.cablePresent();
  if (change == DeviceChange::Arrival) {
    // An arrival while a cable is present turns Bluetooth mode off before reselecting; a removal
    // reselects only if a cable is still present or Bluetooth mode is already 0, so a removal
    // while Bluetooth carries the link leaves the polls alone.
    if (cablePresent) selection_.linkState().bluetoothMode = 0;
    polls_.reselect();
  } else if (cablePresent || selection_.linkState().bluetoothMode == 0) {
    polls_.reselect();
  }
  followSelection();
}

void MainWindowCore::chooseUnit(std::size_t index, const std::string& unit) {
  DeviceSession* session = selection_.session();
  // No session or an unplugged unit both refuse the choice and redraw the list.
  if (!session || !selection_.unitPlugged(index, unit)) {
    debugLog("unit choice: " + unit + " of entry " + std::to_string(index) + " is not plugged in");
    selection_.showDeviceList();  // the card goes back to the unit in use
    return;
  }
  DeviceEntry& entry = session->entries()[index];
  entry.preferredUnit = unit;
  // The preference is stored even when nothing else happens: for an absent entry, or one already
  // on that unit.
  if (!entry.present || device::interfaceUnit(entry.devicePath) == unit) return;
  // The unit in use is let go as if it had gone: the scan that follows takes the
  // chosen one, and the pages treat it as a unit that came.
  deviceChanged(DeviceChange::Removal, entry.devicePath);
}

void MainWindowCore::resumed() { checkPresentPages(); }

void MainWindowCore::checkPresentPages() {
  if (!selection_.session()) return;
  for (const Page page : {Page::Keyboard, Page::Mouse}) {
    if (selection_.pagePresent(page)) view_.deviceReturned(page);
  }
}

void MainWindowCore::tellPresence() {
  for (const Page page : {Page::Keyboard, Page::Mouse}) {
    // A page without an entry is not told anything.
    if (selection_.pageEntry(page)) view_.showPagePresence(page, selection_.pagePresent(page));
  }
}

void MainWindowCore::tellReturned() {
  for (const Page page : {Page::Keyboard, Page::Mouse}) {
    const auto entry = selection_.pageEntry(page);
    // Only a present page whose entry is in returned_ hears it returned; returned_ is emptied in
    // every case, so each return is reported once.
    if (!entry || !selection_.pagePresent(page)) continue;
    if (std::find(returned_.begin(), returned_.end(), *entry) != returned_.end()) view_.deviceReturned(page);
  }
  returned_.clear();
}

// ---- Messages ----

bool MainWindowCore::forwardToPage(const WindowMessage& message) {
  for (const PageForward& forward : kPageForwards) {
    if (forward.messageId != message.id) continue;
    view_.notifyPage(forward.page, forward.notification, message.wParam, message.lParam);
    return true;
  }
  return false;
}

std::int64_t MainWindowCore::handleMessage(const WindowMessage& message) {
  // Keys that played a deleted macro must not go on playing its image: the pages of
  // present devices check what they hold, bound macros included.
  if (message.id == msg::kMacroUpdate && message.wParam == msg::macro_update::kBoundMacroDeleted) {
    checkPresentPages();
    return 1;
  }
  if (forwardToPage(message)) return 1;
  const std::int64_t w = message.wParam;
  const std::int64_t l = message.lParam;
  switch (message.id) {
    case msg::kTrayIcon:
      trayIcon(l);
      break;
    case msg::kTrayMenu:
      // A tray menu message without text is dropped.
      if (const std::string* item = payloadText(message)) trayMenu(*item);
      break;
    case msg::kMouseDpiEvent:
      view_.deviceEvent(message.id, w, l);
      // The event reaches the view either way; the DPI popup shows only when dpiPopEn is exactly
      // 1.
      if (settings_.dpiPopEn() == 1) view_.showDpiPopup(w);
      break;
    case msg::kDeviceEvent2:
    case msg::kDeviceEvent3:
    case msg::kDeviceEvent4:
      view_.deviceEvent(message.id, w, l);
      break;
    case msg::kUpdate:
      view_.startUpdate(w == 1);
      break;
    case msg::kChangeLanguage:
      if (const std::string* code = payloadText(message)) appearance_.changeLanguage(*code);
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
    case msg::kMouseApply:
      applies_.mouseApply(w, l);
      break;
    case msg::kMousePoll:
      polls_.mousePoll(w, l);
      break;
    case msg::kStopKeyboardTimer:
      // The keyboard status timer pauses and the keyboard page is told to stop its poll, with the
      // message's values.
      polls_.pauseTimer(timer::kKeyboardStatus);
      view_.notifyPage(Page::Keyboard, PageNotification::StopPoll, w, l);
      break;
    case msg::kDestroySetting:
      view_.destroySettingWindow();
      break;
    case msg::kOverlay:
      view_.showOverlay(w == 1);
      break;
    case msg::kMessagePopupDone:
      // The popup closes before the profile is saved and the window hides.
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
      applies_.mouseOption(message);
      break;
    case msg::kRefreshConnection:
      polls_.refreshConnection();
      break;
    case msg::kBluetoothEvent: {
      const std::string* text = payloadText(message);
      // The event code travels in lParam and is narrowed to 32 bits; the text may be empty.
      bluetooth_.handle(static_cast<std::int32_t>(l), text ? *text : std::string());
      break;
    }
    case msg::kKeyboardPoll:
      polls_.keyboardPoll(w, l);
      break;
    case msg::kStatusAnswer:
      // Answers and scan results arrive as shared pointers; another payload type or a null pointer
      // is ignored.
      if (const auto* answer = std::any_cast<std::shared_ptr<const StatusPollAnswer>>(&message.payload)) {
        if (*answer) polls_.answer(**answer);
      }
      break;
    case msg::kDiscoveryResult:
      if (const auto* result = std::any_cast<std::shared_ptr<const DiscoveryResult>>(&message.payload)) {
        if (*result) takeScan(**result);
      }
      break;
    case msg::kKeyboardApply:
      applies_.keyboardApply(w, l);
      break;
    case msg::kKeyboardSleepTime:
      applies_.keyboardSleepTime(w);
      break;
    case msg::kClosePopupDone:
      view_.showOverlay(false);
      view_.releaseClosePopup();
      break;
    case msg::kCloseSettings:
      close_.closeSettings(w, l);
      break;
    case msg::kCloseAction:
      close_.closeAction();
      break;
    // Unknown ids are logged and return 0, the only result for an unhandled message; every handled
    // one returns 1.
    default:
      debugLog("main window: message " + std::to_string(message.id) + " has no handler");
      return 0;
  }
  return 1;
}

// ---- The notification icon ----

void MainWindowCore::trayIcon(std::int64_t mouseMessage) {
  // Right button up opens the menu and a left double click restores the window; other mouse
  // messages do nothing.
  if (mouseMessage == msg::tray::kRightButtonUp) {
    view_.showTrayMenu();
    return;
  }
  if (mouseMessage != msg::tray::kLeftDoubleClick) return;
  // Outside Bluetooth mode the selection and connection are refreshed before the window is
  // restored.
  if (!selection_.bluetoothMode()) {
    selection_.select();
    polls_.refreshConnection();
  }
  view_.restoreWindow();
}

void MainWindowCore::trayMenu(const std::string& item) {
  if (item == "exit") {
    close_.exitRoutine();
  } else if (item == "show") {
    view_.showWindow();
  } else {
    // The device type picks the sender: 2 sends "KBDevice"; 0 or any value above 3 sends an empty
    // name, so slot 0 is never read.
    static const char* const senders[] = {"", "MouseDevice", "KBDevice", "PadDevice"};
    const int kind = selection_.linkState().deviceType;
    view_.notifyPage(Page::Current, PageNotification::MenuClick, 0, 0, kind >= 1 && kind <= 3 ? senders[kind] : "");
  }
}

void MainWindowCore::keyboardStateReport(std::int64_t byte2, std::int64_t byte3) {
  // A nonzero byte2 counts as a lighting change and pauses the keyboard status timer; zero passes
  // byte3 on as the device profile.
  if (byte2 != 0) {
    view_.keyboardLightingChanged();
    polls_.pauseTimer(timer::kKeyboardStatus);
  } else {
    view_.keyboardDeviceProfile(static_cast<int>(byte3));
  }
}

// ---- Skin ----

void MainWindowCore::switchSkin() {
  // A false return leaves the selection and the card as they were.
  if (!appearance_.switchSkin(selection_.linkState().deviceType)) return;
  // The device click is repeated for the device whose page was open, not for the first
  // entry, and behind the page shown: a new look must not move the user elsewhere.
  selection_.click(selection_.shownEntry(), false);
  // The new status card starts blank; the poll's answer fills it.
  polls_.showCard();
}

}  // namespace qel::shell
