/*
 * Runs the mouse page. It loads the page layout into the window's container, keeps one mouse
 * session per device folder, and turns control changes into write requests. A request never writes
 * directly: postApply posts an apply message through the hub to the main window. startApply takes
 * the fields of such a message and starts a run in the session, and applyProgress takes a finished
 * run and redraws the page. switchWaiting_ holds a profile switch until a full write can start.
 * The page also fills the window's button map for DPI presses, and offers import, export, reset
 * and undo through a menu of its own.
 */
#include "ui/mouse/mouse_page.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <memory>

#include "app/device_session.h"
#include "app/page_host.h"
#include "macro/macro_store.h"
#include "macro/macro_transfer.h"
#include "messaging/messages.h"
#include "mouse/mouse_button_functions.h"
#include "mouse/mouse_commands.h"
#include "mouse/mouse_macros.h"
#include "mouse/mouse_page_edits.h"
#include "platform/debug_log.h"
#include "ui/toolkit/busy_indicator.h"
#include "ui/toolkit/header_drag.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/qt_message_hub.h"
#include "ui/toolkit/qt_owned.h"
#include "ui/toolkit/window.h"

namespace qel::ui {
namespace {

constexpr char kLayoutName[] = "mousekey.xml";
// The DPI functions, whose presses the reader threads pass on as DPI events (kind 1).
bool isDpiFunction(int value) { return value == 6 || value == 11 || value == 12; }

}  // namespace

std::unique_ptr<DevicePage> makeMousePage(const DevicePageServices& services) {
  return std::make_unique<MousePage>(services);
}

MousePage::MousePage(const DevicePageServices& services) : services_(services) {}

// Destruction goes through shutdown, which closes the popup before the session is reset.
MousePage::~MousePage() { shutdown(); }

QString MousePage::text(std::string_view id, std::string_view fallback) const {
  if (services_.texts && services_.texts->hasText(id)) return QString::fromStdString(services_.texts->text(id));
  return QString::fromUtf8(fallback.data(), static_cast<qsizetype>(fallback.size()));
}

// ---- The page in the window ----

void MousePage::attach(QWidget& container) {
  // A new container drops the old root, so load must run again before the page shows anything.
  container_ = &container;
  root_ = nullptr;
}

bool MousePage::load(const LayoutLoader& loader, QString* error) {
  if (!container_ || !services_.window) {
    if (error) *error = QStringLiteral("mousekey.xml: the page has no container");
    return false;
  }
  loader_ = &loader;
  root_ = services_.window->loadInto(*container_, loader, QString::fromLatin1(kLayoutName), error);
  if (!root_) return false;
  // The skin's own pictures (style sheets take them by full path).
  const QString arrow = QDir(loader.skinFolder()).filePath(QStringLiteral("MousePage/arrow_down.svg"));
  // The arrow path is absolute: a skin folder "/skins/x" gives
  // "/skins/x/MousePage/arrow_down.svg". The rule is appended after the layout's own style.
  root_->setStyleSheet(
      root_->styleSheet() +
      QStringLiteral("\nQComboBox::down-arrow { image: url(\"%1\"); width: 12px; height: 8px; }").arg(arrow));
  // After a load, the page redraws positions and values, then the busy state and notice from its
  // current state, so a reload keeps what was shown.
  applyPositions();
  showAll();
  showBusy(busy());
  showNotice();
  return true;
}

void MousePage::setDevice(const PageDevice& device) {
  device_ = device;
  std::filesystem::path folder = device.deviceFolder;
  // A relative device folder is resolved against the program folder and then normalised, so
  // "a/../b" and "b" both map to one session.
  if (folder.is_relative()) folder = services_.programFolder / folder;
  folder = folder.lexically_normal();
  // A new session is made only for a different folder, or when none exists. The same folder keeps
  // its session and model. An open button popup is closed before the old session is dropped.
  if (!session_ || folder != deviceFolder_) {
    if (popup_) popup_->close();
    session_.reset();
    deviceFolder_ = folder;
    // Without the device session or the window, session_ stays empty, and a later setDevice call
    // tries again.
    if (services_.session && services_.window) {
      mouse::MouseSessionOptions options;
      options.deviceFolder = deviceFolder_;
      options.settingsFile = services_.settingsFile;
      options.modelName = device.name.toStdString();
      options.hub = services_.window->hub();
      options.mainWindow = services_.window->windowId();
      if (services_.macros) options.macroLookup = macro::lookupIn(*services_.macros);
      options.macroStore = services_.macros;
      session_ = std::make_unique<mouse::MouseSession>(services_.session->link(), std::move(options));
      fill();
    }
  }
  applyPositions();
  showAll();
}

void MousePage::fill() {
  const mouse::MouseFillResult filled = session_->fill();
  // Fill also rereads the lighting mode lists, clears any waiting switch, and rebuilds the macro
  // names and button map from the filled model.
  ledModes_ = readLightingModeLists(deviceFolder_);
  // A failed config read is only logged; the page goes on with what fill produced.
  if (!filled.config.ok) debugLog("mouse page: " + deviceFolder_.string() + ": " + filled.config.error);
  switchWaiting_ = false;
  refreshNames();
  updateButtonMap();
}

void MousePage::refreshNames() {
  if (!session_) return;
  const macro::MacroStore* store = services_.macros;
  // Macro bindings take their names from the store. Without a store, each macro binding shows
  // kMacroNullText.
  mouse::refreshButtonNames(session_->model(), [store](const mouse::MouseButtonBinding& binding) {
    return store ? macro::macroKeyText(*store, binding.macroGroupId, binding.macroId)
                 : std::string(macro::kMacroNullText);
  });
}

// The reader threads pass a press of a DPI button on as a DPI event; the window keeps
// which button does what.
void MousePage::updateButtonMap() {
  if (!services_.host || !session_) return;
  shell::ButtonMap& map = services_.host->buttonMap();
  // The map is rebuilt from nothing for the current profile only. For example, button 2 with
  // number 5, bound to value 6, sets entry 5 to {6, 1}; a value outside the DPI set gets kind 0.
  map.clear();
  const mouse::MouseModel& model = session_->model();
  const auto& table = model.bindings[static_cast<std::size_t>(session_->currentProfile())];
  // Buttons past keyNum or kMouseButtonKeyCount, those with a number of 0 or less, and those
  // without a binding are left out of the map.
  for (int i = 0; i < model.description.keyNum && i < kMouseButtonKeyCount; ++i) {
    const int number = model.description.buttonNumbers[static_cast<std::size_t>(i)];
    const auto binding = table.find(mouse::buttonName(i));
    if (number <= 0 || binding == table.end()) continue;
    const int value = binding->second.value;
    map.set(number, {value, isDpiFunction(value) ? 1 : 0});
  }
}

// ---- Notifications ----

const LanguageTexts& MousePage::texts() const {
  // Without texts, callers get a static empty set, so a reference is always returned.
  static const LanguageTexts none;
  return services_.texts ? *services_.texts : none;
}

void MousePage::showNotice() {
  // The Retry action asks for a full write of the current profile, but only when a session exists
  // and no write is running.
  notice_.show(root_, noticeState_.shown(), text("Retry", "Retry"), [this] {
    if (session_ && !busy()) postApply(0, true);
  });
}

void MousePage::notify(const Notification& n) {
  const QString& type = n.type;
  // Page notifications are handled even before the layout is loaded; only the control
  // notifications further down need root_.
  if (isPageNotification(n, shell::PageNotification::Presence)) {
    noticeState_.setPresent(n.wParam != 0, texts());
    return showNotice();
  }
  if (isPageNotification(n, shell::PageNotification::DeviceConfig) ||
      isPageNotification(n, shell::PageNotification::DeviceReturned)) {
    // The page adopts the mouse's profile and writes what the mouse lacks. Asked while
    // a write runs, the check waits for its end: that write may be the one the device
    // lost when it went.
    if (!session_) return;
    // followMouse is set before the full write is asked for, so that write adopts the mouse's
    // profile.
    session_->flags().followMouse = true;
    return postApply(0, true);
  }
  if (isPageNotification(n, shell::PageNotification::ColourChosen))
    return colourChosen(n.wParam, static_cast<std::uint32_t>(n.lParam));
  if (isPageNotification(n, shell::PageNotification::StatusByte)) {
    if (session_) session_->setConnectionByte(static_cast<int>(n.wParam));
    return;
  }
  if (isPageNotification(n, shell::PageNotification::ButtonShown))
    return markButton(static_cast<int>(n.wParam), n.lParam != 0);
  if (isPageNotification(n, shell::PageNotification::DeviceEvent2031)) {
    // wParam packs two fields. A nonzero low byte means a step, and the bits above it are the
    // step's argument: 0x0201 calls stepDpiLevel(2), while 0x0200 does nothing.
    if ((n.wParam & 0xFF) != 0) stepDpiLevel(static_cast<int>(n.wParam >> 8));
    return;
  }
  if (isPageNotification(n, shell::PageNotification::DpiPopup)) return showDpiPopup();
  // Control notifications are dropped while the page changes its own controls, or while no layout
  // is loaded.
  if (updating_ > 0 || !root_) return;
  if (type == notify::click) {
    handleClick(n.senderName);
  } else if (type == notify::selectChanged) {
    handleSelect(n.senderName, n.wParam != 0);
  } else if (type == notify::valueChanged || type == notify::moveValueChanged) {
    handleSlider(n.senderName, static_cast<int>(n.wParam), type == notify::valueChanged);
  } else if (type == notify::itemSelect && n.senderName == QLatin1String("btn_MouseLed_LedMode")) {
    auto* combo = find<QComboBox>(n.senderName);
    if (!combo || !session_ || n.wParam < 0) return;
    // wParam is the combo row; the mode number is that row's item data, not the row index.
    const int mode = combo->itemData(static_cast<int>(n.wParam)).toInt();
    request(mouse::setLightMode(session_->model(), currentProfile(), mode));
    showLighting();
  }
}

// ---- Writes ----

void MousePage::request(int kind, bool fire) {
  // A negative kind or a missing session sends nothing, and mayRequest can also hold a request
  // back based on the session flags.
  if (!session_ || kind < 0) return;
  if (!mouse::mayRequest(session_->flags())) return;
  // A profile switch that has not started yet goes first, with the whole profile.
  if (switchWaiting_) return postApply(0, true);
  // fire only raises the flag; startApply clears it again for any write that is not a button
  // write.
  if (fire) session_->flags().fireChanged = true;
  postApply(kind, false);
}

void MousePage::postApply(int kind, bool full) {
  if (!services_.window || !services_.window->hub()) return;
  // The apply message carries the kind, the current profile and the full flag, and goes to the
  // main window rather than straight to the session.
  services_.window->hub()->post(services_.window->windowId(), mouse::applyMessage(kind, currentProfile(), full));
}

void MousePage::switchProfile(int profile) {
  // A profile that is unchanged or outside 0..kProfileCount-1 is ignored.
  if (!session_ || profile == currentProfile() || profile < 0 || profile >= mouse::kProfileCount) return;
  // The model switches at once so the page shows the new profile. The device write waits in
  // switchWaiting_ and starts here only when no write runs; otherwise applyProgress starts it once
  // the run ends.
  session_->model().main.currentProfile = profile;
  switchWaiting_ = true;
  updateButtonMap();
  showAll();
  if (!busy()) postApply(0, true);
}

bool MousePage::takeSettingsChanges(int& kind) {
  if (!services_.host) return false;
  const auto changes = services_.host->takeMouseOptionChanges();
  // Applies the option changes the host has kept to the page settings and flags; kind receives the
  // write they need.
  mouse::MousePageSettings& settings = session_->model().pageSettings;
  mouse::MouseApplyFlags& flags = session_->flags();
  int taken = -1;
  // taken keeps the first requested kind unless a later request is kPower, which wins. With no
  // change at all, taken stays -1 and the function returns false.
  const auto take = [&](bool changed, int message, std::int64_t w, std::int64_t l = 0) {
    if (!changed) return;
    const int requested = mouse::settingsChange({message, w, l, {}}, settings, flags);
    // A power or sensor setting goes out as such; the power-saving flag alone rides the lighting.
    if (requested == device::op::kPower || taken < 0) taken = requested;
  };
  take(changes.powerSaving, msg::kPowerSaving, changes.powerSavingValue);
  take(changes.sleepTime, msg::kMouseSleepTime, changes.sleepTimeValue);
  take(changes.powerDown, msg::kPowerDownTime, changes.powerDownValue);
  take(changes.straightLineRipple, msg::kStraightLineRipple, changes.straightLineValue, changes.rippleValue);
  take(changes.liftOff, msg::kLiftOff, changes.liftOffValue);
  kind = taken;
  return taken >= 0;
}

bool MousePage::startApply(std::int64_t wParam, std::int64_t lParam) {
  if (!session_) return false;
  const auto fields = mouse::applyMessageFields({msg::kMouseApply, wParam, lParam, {}});
  int kind = fields.kind;
  // A partial power write needs pending option changes. With none, there is nothing to write and
  // no run starts.
  if (kind == device::op::kPower && !fields.full && !takeSettingsChanges(kind)) return false;
  mouse::MouseApplyFlags& flags = session_->flags();
  // A full write made while a switch waits carries the profile change. The flag is cleared again
  // if the run does not start.
  if (switchWaiting_ && fields.full) flags.profileChangePending = true;
  // Only a button write carries the fire change; any other means its request was lost.
  if (kind != device::op::kKey) flags.fireChanged = false;
  const bool started = session_->requestApply(kind, currentProfile(), fields.full);
  if (!started) {
    flags.profileChangePending = false;
    return false;
  }
  // Only a started full write ends the wait for a switch.
  if (fields.full) switchWaiting_ = false;
  showBusy(true);
  return true;
}

bool MousePage::applyProgress(const WindowMessage& message) {
  if (!session_) return false;
  const auto result = session_->takeFinished(message);
  // Returns false for a message that finishes no run of this session.
  if (!result) return false;
  ++finishedRuns_;
  // Requests made during the run that ended are being written now.
  showBusy(session_->running());
  // The finished run's result replaces the notice before the page is redrawn.
  noticeState_.setWriteResult(shell::mouseWriteNotice(*result, texts()));
  showNotice();
  refreshNames();
  updateButtonMap();
  showAll();
  // When a macro is too long, the message names the buttons left without their macro in place of
  // %1.
  if (result->macroTooLong) {
    showMessage(std::string(macro::kMacroTooLongMessage), mouse::buttonListText(result->buttonsWithoutMacro));
  }
  // A switch asked for while the run went on starts now.
  if (switchWaiting_) postApply(0, true);
  return true;
}

// Profile 0 is reported while there is no session.
int MousePage::currentProfile() const { return session_ ? session_->currentProfile() : 0; }

void MousePage::retranslate() {
  if (!root_) return;
  noticeState_.retranslate(texts());
  showNotice();
  showAll();
}

void MousePage::shutdown() {
  // The popup is closed first, while its session still exists.
  if (popup_) popup_->close();
  // Waits for a run under way: nothing is left half-written.
  session_.reset();
}

// ---- The extra menu ----

void MousePage::openMenu(QWidget& button) {
  // The menu is the page's own: its choices come straight here, not through the window.
  auto* menu = qtOwned<QMenu>(root_.data());
  menu->setObjectName(QStringLiteral("menu_MouseMore"));
  // Each entry pairs a text id with its fallback. The id also names the action and is what
  // menuCommand receives.
  const std::pair<const char*, const char*> entries[] = {{"Import", "Import"},
                                                         {"Export", "Export"},
                                                         {"Reset", "Reset"},
                                                         {"UndoImport", "Undo import"},
                                                         {"UndoReset", "Undo reset"}};
  for (const auto& [name, fallback] : entries) {
    QAction* action = menu->addAction(text(name, fallback));
    action->setObjectName(QString::fromLatin1(name));
    // Import, reset and undo start a write of their own: not while one runs; an undo
    // only when there is a kept file to go back to.
    const std::string_view entry(name);
    const bool undo = entry.starts_with("Undo");
    // Export stays enabled during a write. The other entries need no write to be running, and an
    // undo also needs canUndo for its kind.
    action->setEnabled(entry == "Export" ||
                       (!busy() && (!undo || session_->canUndo(entry == "UndoImport" ? mouse::UndoKind::Import
                                                                                     : mouse::UndoKind::Reset))));
    // The captured name is the entry's text id, and the menu owns the connection.
    QObject::connect(action, &QAction::triggered, menu,
                     [this, name = name] { menuCommand(QString::fromLatin1(name)); });
  }
  // Deleted once back in the event loop, after the chosen action has been told.
  QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  // menu_ keeps the open menu reachable until deleteLater removes it.
  menu_ = menu;
  menu->popup(button.mapToGlobal(QPoint(button.width() - menu->sizeHint().width(), button.height() + 4)));
}

QString MousePage::chooseFile(bool save) {
  // A chooser set in chooseFile_ replaces the dialog. Either way, an empty string means no file
  // was chosen.
  if (chooseFile_) return chooseFile_(save);
  const QString filter = QString::fromLatin1(mouse::kExchangeFilterName.data(), mouse::kExchangeFilterName.size());
  QFileDialog dialog(services_.window, text(save ? "Export" : "Import", save ? "Export" : "Import"), QString(), filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Saving adds the exchange extension when the name has none; opening accepts only an existing
    // file.
    dialog.setDefaultSuffix(
        QString::fromLatin1(mouse::kExchangeDefaultExtension.data(), mouse::kExchangeDefaultExtension.size()));
  } else {
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void MousePage::menuCommand(const QString& name) {
  const bool exporting = name == QLatin1String("Export");
  // Export is the only command allowed while a write runs.
  if (!session_ || (busy() && !exporting)) return;
  mouse::ExchangeResult result;
  if (name == QLatin1String("Reset")) {
    result = session_->reset();
  } else if (name == QLatin1String("UndoImport") || name == QLatin1String("UndoReset")) {
    result = session_->undo(name == QLatin1String("UndoImport") ? mouse::UndoKind::Import : mouse::UndoKind::Reset);
    // A failed undo shows "Error" and stops before the reload.
    if (!result) {
      debugLog("mouse page: " + name.toStdString() + " failed: " + result.error);
      showMessage("Error");
      return;
    }
  } else {
    const QString file = chooseFile(exporting);
    // A cancelled dialog changes nothing.
    if (file.isEmpty()) return;
    const std::filesystem::path path = file.toStdString();
    if (!exporting) {
      // An import is checked and planned first and then only asks for confirmation; the import
      // itself runs from askImport's Yes.
      const mouse::ImportPlan plan = session_->planImport(path);
      if (!plan.check) {
        debugLog("mouse page: import refused: " + plan.check.error);
        // A refusal shows its own message key with its detail, or "Error" when it has no key.
        showMessage(plan.check.messageKey.empty() ? std::string("Error") : plan.check.messageKey, plan.check.detail);
        return;
      }
      askImport(plan);
      return;
    }
    result = session_->exportTo(path);
  }
  if (!result) {
    debugLog("mouse page: " + name.toStdString() + " failed: " + result.error);
    // A reset whose copy failed goes on with the old working file, unreported.
    if (name != QLatin1String("Reset")) {
      // An export failure without a key shows "MouseExportErr"; any other failure without a key
      // shows "Error".
      showMessage(result.messageKey.empty() ? std::string(exporting ? "MouseExportErr" : "Error") : result.messageKey);
      return;
    }
  }
  // An export leaves the model as it was, so nothing is redrawn.
  if (exporting) return;
  afterReload();
}

void MousePage::askImport(const mouse::ImportPlan& plan) {
  if (!services_.window) return;
  QStringList sections;
  // Each section's label is looked up as "MouseSection_<section>", falling back to the section
  // name itself.
  for (const auto& section : plan.sections) sections << text("MouseSection_" + section, section);
  QString question = text("ImportConfirm", "Importing replaces %1. Import now?");
  // Every %1 in the question is replaced by the comma-joined section labels.
  question.replace(QLatin1String("%1"), sections.join(QStringLiteral(", ")));
  auto* box = qtOwned<QMessageBox>(QMessageBox::Question, text("MessageTitle", "Notice"), question,
                                   QMessageBox::Yes | QMessageBox::No, services_.window);
  box->setObjectName(QStringLiteral("MouseImportQuestion"));
  // The box deletes itself when closed, so neither the page nor the window has to free it.
  box->setAttribute(Qt::WA_DeleteOnClose);
  makeSkinMessageBox(*box);
  // The plan is copied into a shared pointer so the answer handler still has it after askImport
  // returns.
  auto kept = std::make_shared<mouse::ImportPlan>(plan);
  QObject::connect(box, &QMessageBox::finished, box, [this, box, kept](int) {
    // Anything other than Yes, a lost session, or a write that began in the meantime drops the
    // import.
    if (box->clickedButton() != box->button(QMessageBox::Yes) || !session_ || busy()) return;
    const auto result = session_->importPlanned(*kept);
    if (!result) {
      debugLog("mouse page: import failed: " + result.error);
      showMessage(result.messageKey.empty() ? std::string("Error") : result.messageKey, result.detail);
      return;
    }
    afterReload();
  });
  box->open();
}

void MousePage::afterReload() {
  // Import, reset and undo reloaded the model and started the full write.
  switchWaiting_ = false;
  refreshNames();
  updateButtonMap();
  showAll();
  // busy() decides what is shown, since the reload's write may already be running.
  showBusy(busy());
}

void MousePage::showMessage(const std::string& textId, const std::string& detail) {
  if (!services_.window) return;
  // textId serves both as the text id and as its fallback, so an unknown id shows as itself.
  QString message = text(textId, textId);
  // %1 is replaced only when a detail is given.
  if (!detail.empty()) message.replace(QLatin1String("%1"), QString::fromStdString(detail));
  auto* box = qtOwned<QMessageBox>(QMessageBox::Warning, text("MessageTitle", "Notice"), message, QMessageBox::Ok,
                                   services_.window);
  box->setObjectName(QStringLiteral("MouseMessage"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  makeSkinMessageBox(*box);
  box->open();
}

void MousePage::showBusy(bool shown) {
  if (!root_) return;
  // The ring and the label are shown and hidden together; a layout missing either control just
  // skips it.
  if (auto* ring = find<BusyIndicator>(QStringLiteral("mouse_busy"))) {
    ring->setVisible(shown);
    ring->setRunning(shown);
  }
  if (auto* label = find<QWidget>(QStringLiteral("lab_MouseBusy"))) label->setVisible(shown);
}

}  // namespace qel::ui
