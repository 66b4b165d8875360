#include "ui/keyboard/keyboard_page.h"

#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <utility>

#include "app/device_session.h"
#include "app/settings.h"
#include "app/settings_window_values.h"
#include "keyboard/apply_reporter.h"
#include "keyboard/keyboard_macro_keys.h"
#include "knowledge/key_translator.h"
#include "messaging/messages.h"
#include "platform/debug_log.h"
#include "ui/keyboard/key_popup_window.h"
#include "ui/toolkit/busy_indicator.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/qt_message_hub.h"
#include "ui/toolkit/window.h"

namespace qel::ui {

std::unique_ptr<DevicePage> makeKeyboardPage(const DevicePageServices& services) {
  return std::make_unique<KeyboardPage>(services);
}

KeyboardPage::KeyboardPage(const DevicePageServices& services, KeyboardPageOptions options)
    : services_(services), options_(std::move(options)), context_(std::make_unique<QObject>()) {
  if (!options_.chooseFile) options_.chooseFile = defaultKeyboardFileChooser();
  if (!options_.showMessage) options_.showMessage = defaultKeyboardMessageSink();
  if (!options_.confirm) options_.confirm = defaultKeyboardConfirmation();
}

const KeyFunctionTable& KeyboardPage::functions() const {
  // Key names follow the user's keyboard layout, as the macro lists do. The table is
  // made when first needed: the page object exists before the window's first paint.
  if (!functions_) functions_ = buildKeyFunctionTable(MacVkAndText());
  return *functions_;
}

const KeyPopupLists& KeyboardPage::popupLists() const {
  if (!popupLists_) popupLists_ = keyPopupLists(functions());
  return *popupLists_;
}

KeyboardPage::~KeyboardPage() {
  // The popup is the window's child and would outlive the page it reports to.
  if (keyPopup_) delete keyPopup_.data();
}

QString KeyboardPage::text(const char* id) const {
  return services_.texts ? languageText(*services_.texts, QLatin1String(id)) : QString();
}

void KeyboardPage::attach(QWidget& container) {
  container_ = &container;
  root_ = nullptr;
  keyButtons_.clear();
}

bool KeyboardPage::load(const LayoutLoader& loader, QString* error) {
  loader_ = &loader;
  if (!container_ || !services_.window) {
    if (error) *error = QStringLiteral("KBKey.xml: the page has no container");
    return false;
  }
  root_ = services_.window->loadInto(*container_, loader, QLatin1String(kLayoutName), error);
  keyButtons_.clear();
  if (!root_) return false;
  build();
  showNotice();
  return true;
}

void KeyboardPage::setDevice(const PageDevice& device) {
  std::filesystem::path folder = device.deviceFolder;
  if (folder.is_relative()) folder = (services_.programFolder / folder).lexically_normal();
  device_ = device;
  if (device.deviceFolder.empty()) {
    // No keyboard of the catalogue: nothing to show, and nothing may be written anywhere.
    if (keyPopup_) keyPopup_->close();
    orphanedRun_ = orphanedRun_ || (session_ && session_->applyBusy());
    session_.reset();
    deviceFolder_.clear();
    return;
  }
  // The same keyboard opened again (navigation, a skin switch) keeps its model and runs.
  if (!session_ || folder != deviceFolder_) {
    if (keyPopup_) keyPopup_->close();
    deviceFolder_ = folder;
    keyboard::KeyboardSessionOptions options;
    options.deviceFolder = deviceFolder_;
    options.settingsFile = services_.settingsFile;
    options.link = services_.session ? &services_.session->link() : nullptr;
    if (services_.window) {
      options.hub = services_.window->hub();
      options.mainWindow = services_.window->windowId();
    }
    options.macros = services_.macros;
    options.stampSeed = options_.stampSeed;
    // A run of the old keyboard ends first; its end message then finds the new session.
    orphanedRun_ = orphanedRun_ || (session_ && session_->applyBusy());
    session_.reset();
    session_ = std::make_unique<keyboard::KeyboardSession>(std::move(options));
    const auto report = session_->fill();
    for (const auto& problem : report.working) debugLog("keyboard page: working configuration: " + problem);
    for (const auto& problem : report.factory) debugLog("keyboard page: factory configuration: " + problem);
    modeLists_ = readLightingModeLists(deviceFolder_);
    selectedKey_.clear();
  }
  if (root_) build();
}

// Places the device's keys and fills every control from the model.
void KeyboardPage::build() {
  if (!root_) return;
  if (auto* name = child<QLabel>(QStringLiteral("label_KBLed_DeviceName"))) name->setText(device_.name);
  if (!session_) return;
  placeKeys();
  offerModes();
  showAll();
}

void KeyboardPage::showAll() {
  if (!root_ || !session_) return;
  showLayer();
  showKeys();
  showLighting();
  showProfiles();
  showBusy();
}

void KeyboardPage::showBusy() {
  if (auto* busy = child<BusyIndicator>(QStringLiteral("gif_vertical"))) {
    const bool running = session_ && session_->applyBusy();
    busy->setVisible(running);
    busy->setRunning(running);
  }
}

void KeyboardPage::showMessage(const QString& textId, const std::string& detail) {
  QString message = services_.texts ? languageText(*services_.texts, textId) : QString();
  if (!detail.empty()) message += QStringLiteral("\n") + QString::fromStdString(detail);
  options_.showMessage(services_.window, textId, message);
}

const LanguageTexts& KeyboardPage::texts() const {
  static const LanguageTexts none;
  return services_.texts ? *services_.texts : none;
}

void KeyboardPage::showNotice() {
  notice_.show(root_, noticeState_.shown(), text("Retry"), [this] {
    // The stamp check writes whatever the keyboard lacks of what the page shows.
    if (session_) session_->requestCheck();
  });
}

void KeyboardPage::notify(const Notification& n) {
  if (isPageNotification(n, shell::PageNotification::Presence)) {
    noticeState_.setPresent(n.wParam != 0, texts());
    return showNotice();
  }
  if (!session_) return;
  if (isPageNotification(n, shell::PageNotification::DeviceReturned)) {
    session_->requestCheck();
    return;
  }
  if (isPageNotification(n, shell::PageNotification::DeviceConfig)) {
    // Macros may have been renamed, edited or deleted on the macro page meanwhile.
    showKeys();
    session_->requestCheckIfMacrosChanged();
    return;
  }
  if (isPageNotification(n, shell::PageNotification::StatusByte)) {
    session_->setConnectionState(static_cast<int>(n.wParam));
    return;
  }
  if (isPageNotification(n, shell::PageNotification::LightingChanged)) {
    // The keyboard changed its lighting by itself: the next run reads it back.
    session_->requestProfileAdoption();
    return;
  }
  if (isPageNotification(n, shell::PageNotification::DeviceProfile)) {
    if (n.wParam != session_->model().currentProfile) session_->requestProfileAdoption();
    return;
  }
  if (isPageNotification(n, shell::PageNotification::StopPoll)) {
    session_->requestCheck();
    return;
  }
  if (filling_ > 0) return;
  if (keyNotify(n) || lightingNotify(n)) return;
  profileNotify(n);
}

bool KeyboardPage::startApply(std::int64_t wParam, std::int64_t /*lParam*/) {
  if (!session_) return false;
  bool started = false;
  if (wParam == keyboard::kClassSleepTime) {
    // The sleep-time popup stored the minutes before it told the main window.
    started = session_->requestSleepTime(clampSleepTime(AppSettings(services_.settingsFile).sleepTime()));
  } else {
    started = session_->startApply();
  }
  showBusy();
  return started;
}

bool KeyboardPage::applyProgress(const WindowMessage& message) {
  if (!session_ || message.wParam != msg::progress::kFinished) return false;
  const auto result = session_->completeApply();
  if (!result) {
    // The end of a run whose session was replaced by another keyboard's is still this page's.
    return std::exchange(orphanedRun_, false);
  }
  // The run may have adopted the keyboard's profile or read its lighting back.
  showAll();
  noticeState_.setWriteResult(shell::keyboardWriteNotice(*result, texts()));
  showNotice();
  if (result->userMessage) {
    showMessage(QString::fromStdString(*result->userMessage), keyboard::keyListText(result->keysWithoutMacro));
  }
  return true;
}

int KeyboardPage::currentProfile() const { return session_ ? session_->model().currentProfile : 0; }

void KeyboardPage::saveProfile() {
  if (session_) session_->saveCurrentSlot();
}

void KeyboardPage::retranslate() {
  if (!root_) return;
  noticeState_.retranslate(texts());
  showNotice();
  if (!session_) return;
  ++filling_;
  offerModes();
  --filling_;
  showAll();
}

void KeyboardPage::shutdown() {
  if (keyPopup_) keyPopup_->close();
  if (session_) session_->stopApply();
}

}  // namespace qel::ui
