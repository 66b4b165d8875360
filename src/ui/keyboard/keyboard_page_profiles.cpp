// The keyboard page's profiles: the onboard profile in use, the added profiles (add,
// delete, rename, show in the current slot), and the page's commands import, export,
// export current, matrix import, reset, full reset, and undoing an import, a reset or
// a matrix import.

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <string_view>

#include "messaging/messages.h"
#include "platform/debug_log.h"
#include "ui/keyboard/keyboard_page.h"
#include "ui/keyboard/sleep_time_popup.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/list_elements.h"
#include "ui/toolkit/qt_message_hub.h"
#include "ui/toolkit/qt_owned.h"
#include "ui/toolkit/window.h"

namespace qel::ui {
namespace {

constexpr char kProfileList[] = "list_KBSet_ProfileVal";
constexpr char kRenameEdit[] = "RenameAddProfileEdit";
// The page's extra menu: command name and text id.
constexpr std::pair<const char*, const char*> kMenuCommands[] = {
    {"Import", "Import"},
    {"Export", "Export"},
    {"ExportCur", "ExportCur"},
    {"ImportMatrix", "ImportMatrix"},
    {"KBSleepTime", "KBSleepTitle"},
    {"Reset", "Reset"},
    {"UndoImport", "UndoImport"},
    {"UndoReset", "UndoReset"},
    {"UndoMatrix", "UndoMatrix"},
};

// The undo commands of the menu; each is offered only while its backup exists.
constexpr std::pair<const char*, keyboard::UndoKind> kUndoCommands[] = {
    {"UndoImport", keyboard::UndoKind::Import},
    {"UndoReset", keyboard::UndoKind::Reset},
    {"UndoMatrix", keyboard::UndoKind::Matrix},
};

// The language texts naming the sections of an import file.
constexpr std::pair<const char*, const char*> kSectionTexts[] = {{"KBKey", "KeyTabKeys"},
                                                                 {"FnKey", "FnLayer"},
                                                                 {"KBled", "Lighting"},
                                                                 {"KBKeyMacro", "MacroKeys"},
                                                                 {"FnKeyMacro", "MacroKeys"}};

void setFlag(QWidget& widget, const char* property, bool value) {
  widget.setProperty(property, value);
  widget.style()->unpolish(&widget);
  widget.style()->polish(&widget);
}

}  // namespace

// Rebuilds the whole profile area from the session: the onboard options, the slot button's text
// and the list of added profiles. filling_ is raised for the whole rebuild and lowered at its end;
// as a counter it stays balanced when a nested call raises it too.
void KeyboardPage::showProfiles() {
  if (!session_ || !root_) return;
  ++filling_;
  const int current = session_->model().currentProfile;
  // Exactly one onboard option is checked, the one whose number equals the model's current
  // profile; if that number is kOnboardSlots or above, none is.
  for (int slot = 0; slot < keyboard::kOnboardSlots; ++slot) {
    if (auto* option = child<QAbstractButton>(QStringLiteral("DefaultProfile%1").arg(slot))) {
      option->setChecked(slot == current);
    }
  }
  const auto& profiles = session_->addedProfiles();
  // shown is the index, into the added list, of the profile the current slot shows, or empty when
  // the slot shows none of them.
  const auto shown = session_->addedProfiles().slotProfile(current);
  if (auto* slotButton = child<QPushButton>(QStringLiteral("btn_KBSet_SlotProfile"))) {
    // The skin draws the button's drop-down arrow.
    slotButton->setText(shown ? QString::fromStdString(profiles.list()[*shown].name) : text("NoAddedProfile"));
    // The slot button works only when at least one profile has been added and the current profile
    // is one of the onboard slots.
    slotButton->setEnabled(!profiles.list().empty() && current < keyboard::kOnboardSlots);
  }
  // The list is about to be cleared, so any rename edit that was open goes with it.
  renaming_ = -1;
  if (auto* list = child<QListWidget>(QLatin1String(kProfileList)); list && loader_) {
    list->clear();
    for (std::size_t index = 0; index < profiles.list().size(); ++index) {
      const auto& profile = profiles.list()[index];
      QString error;
      auto element = services_.window->createPart(*loader_, QLatin1String(kProfileElementLayout), &error);
      if (!element) {
        debugLog(("keyboard page: " + error).toStdString());
        // The first element that cannot be created ends the loop, so the profiles after it are
        // left out of the list.
        break;
      }
      if (services_.texts) applyLanguageTexts(*element, *services_.texts);
      const QString name = QString::fromStdString(profile.name);
      if (auto* label = element->findChild<QLabel*>(QStringLiteral("ProfileName"))) {
        label->setText(name);
        label->setToolTip(name);
      }
      if (auto* edit = element->findChild<QLineEdit*>(QLatin1String(kRenameEdit))) edit->hide();
      // A profile a slot shows cannot be deleted.
      if (auto* remove = element->findChild<QWidget*>(QStringLiteral("DeleteProfile"))) {
        remove->setVisible(!profile.applied);
      }
      // For example, if the slot shows profile 2, only the element at index 2 gets the "current"
      // flag.
      const bool inSlot = shown && *shown == static_cast<int>(index);
      // The flags go both on the element and on its mark, so style sheet rules can match either
      // one.
      setFlag(*element, "applied", profile.applied);
      setFlag(*element, "current", inSlot);
      if (auto* mark = element->findChild<QWidget*>(QStringLiteral("lab_KBSet_Applied"))) {
        setFlag(*mark, "applied", profile.applied);
        setFlag(*mark, "current", inSlot);
        mark->setToolTip(profile.applied ? text("ProfileApplied") : QString());
      }
      appendListElement(*list, std::move(element));
    }
  }
  --filling_;
}

// Maps a notification to the row of the profile list that holds its sender, or -1 when there is no
// list or the sender is not found in it.
int KeyboardPage::profileRow(const Notification& n) const {
  auto* list = child<QListWidget>(QLatin1String(kProfileList));
  return list ? listRowOf(*list, n.sender.data()) : -1;
}

// Handles the profile controls and the page's commands. It returns true when it took the
// notification and false when it should go on to other handlers.
bool KeyboardPage::profileNotify(const Notification& n) {
  const QString& name = n.senderName;
  if (isPageNotification(n, shell::PageNotification::PopSelProfile)) {
    // wParam carries the index that the slot popup posted for the chosen profile.
    if (!session_->applyProfileToSlot(static_cast<int>(n.wParam))) {
      debugLog("keyboard page: added profile " + std::to_string(n.wParam) + " cannot be shown in the slot");
    }
    showAll();
    return true;
  }
  if (isPageNotification(n, shell::PageNotification::UpdateProfileList)) {
    showProfiles();
    return true;
  }
  if (n.type == notify::selectChanged && name.startsWith(QLatin1String("DefaultProfile"))) {
    // "DefaultProfile" is 14 characters long, so for "DefaultProfile2" the call to mid(14) gives
    // "2" and the profile is 2.
    const int profile = name.mid(14).toInt();
    // The switch happens only for a nonzero wParam and a profile other than the current one;
    // choosing the current profile again changes nothing.
    if (n.wParam != 0 && profile != session_->model().currentProfile) {
      if (session_->switchOnboardProfile(profile)) showAll();
    }
    return true;
  }
  // Enter and loss of focus can both arrive for one edit. Since finishRename clears renaming_
  // first, only the first of them commits.
  if ((n.type == notify::returnKey || n.type == notify::killFocus) && name == QLatin1String(kRenameEdit)) {
    finishRename(profileRow(n));
    return true;
  }
  // Every case below handles a click.
  if (n.type != notify::click) return false;
  if (name == QLatin1String("Btn_AddProfile")) {
    if (!session_->addProfile()) debugLog("keyboard page: no profile was added");
    showProfiles();
  } else if (name == QLatin1String("DeleteProfile")) {
    if (const int row = profileRow(n); row >= 0 && !session_->deleteProfile(row)) {
      debugLog("keyboard page: added profile " + std::to_string(row) + " was not deleted");
    }
    showProfiles();
  } else if (name == QLatin1String("RenameProfile")) {
    startRename(profileRow(n));
  } else if (name == QLatin1String("btn_KBSet_SlotProfile")) {
    openSlotProfilePopup();
  } else if (name == QLatin1String("btn_KBSet_More")) {
    openMoreMenu();
  } else if (name == QLatin1String("btn_Reset")) {
    runCommand(name);
  } else {
    return false;
  }
  return true;
}

// Swaps a row's name label for its rename edit, with the old name selected. Rows outside the list
// are ignored.
void KeyboardPage::startRename(int row) {
  auto* list = child<QListWidget>(QLatin1String(kProfileList));
  if (!list || row < 0 || row >= list->count()) return;
  // Only one rename is open at a time: the rename on another row is committed before this one
  // starts.
  if (renaming_ >= 0 && renaming_ != row) finishRename(renaming_);
  QWidget* element = list->itemWidget(list->item(row));
  auto* label = element ? element->findChild<QLabel*>(QStringLiteral("ProfileName")) : nullptr;
  auto* edit = element ? element->findChild<QLineEdit*>(QLatin1String(kRenameEdit)) : nullptr;
  if (!label || !edit) return;
  renaming_ = row;
  ++filling_;
  edit->setText(label->text());
  label->hide();
  edit->show();
  edit->selectAll();
  edit->setFocus();
  --filling_;
}

// Commits the edit's trimmed text as the new name of row, but only if row is the row being
// renamed. Any other row, or -1, is ignored.
void KeyboardPage::finishRename(int row) {
  if (row < 0 || row != renaming_) return;
  // This is cleared before the edit is hidden. Hiding it can cause a loss of focus that calls this
  // method again, and that call then returns at once.
  renaming_ = -1;
  auto* list = child<QListWidget>(QLatin1String(kProfileList));
  QWidget* element = list && row < list->count() ? list->itemWidget(list->item(row)) : nullptr;
  auto* edit = element ? element->findChild<QLineEdit*>(QLatin1String(kRenameEdit)) : nullptr;
  if (!edit) return;
  const QString name = edit->text().trimmed();
  // An empty name would leave the profile without a visible entry: the old one stays.
  if (!name.isEmpty() && !session_->renameProfile(row, name.toStdString())) {
    debugLog("keyboard page: added profile " + std::to_string(row) + " was not renamed");
  }
  // Rebuilt once control is back in the event loop: the edit may be the sender of this.
  QMetaObject::invokeMethod(
      context_.get(), [this] { showProfiles(); }, Qt::QueuedConnection);
  // The label returns at once for the current list; the queued rebuild then shows the stored name.
  edit->hide();
  if (auto* label = element->findChild<QLabel*>(QStringLiteral("ProfileName"))) label->show();
}

// Pops up a menu of the added profiles below the slot button, with a check on the one the slot
// shows. It does nothing when no profiles have been added.
void KeyboardPage::openSlotProfilePopup() {
  const auto& profiles = session_->addedProfiles();
  if (profiles.list().empty() || !services_.window) return;
  auto* menu = qtOwned<QMenu>(services_.window);
  menu->setObjectName(QStringLiteral("PopSelProfile"));
  // The menu deletes itself once it closes, so each popup is a new object.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const auto shown = profiles.slotProfile(session_->model().currentProfile);
  for (std::size_t index = 0; index < profiles.list().size(); ++index) {
    QAction* action = menu->addAction(QString::fromStdString(profiles.list()[index].name));
    action->setObjectName(QStringLiteral("PopSelProfile%1").arg(index));
    action->setCheckable(true);
    action->setChecked(shown && *shown == static_cast<int>(index));
    // The choice travels as the profile popup's message, like every page notification.
    QObject::connect(action, &QAction::triggered, context_.get(), [this, index] {
      if (auto* hub = services_.window->hub()) {
        // The index goes into wParam, and profileNotify reads it back from there when the message
        // returns as PopSelProfile.
        hub->post(services_.window->windowId(), {msg::kPopSelProfile, static_cast<std::int64_t>(index), 0, {}});
      }
    });
  }
  auto* anchor = child<QWidget>(QStringLiteral("btn_KBSet_SlotProfile"));
  // The menu opens at the button's lower left corner; if the button is missing, it opens at the
  // mouse cursor.
  menu->popup(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos());
}

// Pops up the page's extra menu below the "more" button, with one entry for each row of
// kMenuCommands in that order.
void KeyboardPage::openMoreMenu() {
  if (!services_.window) return;
  auto* menu = qtOwned<QMenu>(services_.window);
  menu->setObjectName(QStringLiteral("menu_KBSet_More"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const auto& [command, textId] : kMenuCommands) {
    QAction* action = menu->addAction(text(textId));
    action->setObjectName(QLatin1String(command));
    for (const auto& [undoCommand, kind] : kUndoCommands) {
      // An undo entry is greyed out when there is no session or nothing of its kind can be undone.
      if (std::string_view(command) == undoCommand) action->setEnabled(session_ && session_->canUndo(kind));
    }
    const QString name = QLatin1String(command);
    // After the menu has closed: a command may open a dialog of its own.
    QObject::connect(action, &QAction::triggered, context_.get(), [this, name] {
      QMetaObject::invokeMethod(
          context_.get(), [this, name] { runCommand(name); }, Qt::QueuedConnection);
    });
  }
  auto* anchor = child<QWidget>(QStringLiteral("btn_KBSet_More"));
  menu->popup(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos());
}

// Runs a command by its name. "btn_Reset" comes straight from the button and does a full reset;
// "Reset" comes from the menu and resets only the current profile. Names that match no command do
// nothing.
void KeyboardPage::runCommand(const QString& command) {
  if (!session_) return;
  if (command == QLatin1String("Import")) {
    importConfig();
  } else if (command == QLatin1String("Export")) {
    exportConfig(false);
  } else if (command == QLatin1String("ExportCur")) {
    exportConfig(true);
  } else if (command == QLatin1String("ImportMatrix")) {
    importMatrix();
  } else if (command == QLatin1String("KBSleepTime")) {
    openSleepTime();
  } else if (command == QLatin1String("Reset")) {
    session_->resetCurrent();
    showAll();
  } else if (command == QLatin1String("btn_Reset")) {
    if (!session_->fullReset()) showMessage(QStringLiteral("ResetErr"));
    showAll();
  } else {
    for (const auto& [undoCommand, kind] : kUndoCommands) {
      if (command == QLatin1String(undoCommand)) undo(kind);
    }
  }
}

// canUndo is asked again because the state may have changed between the time the menu opened and
// the time the queued command runs.
void KeyboardPage::undo(keyboard::UndoKind kind) {
  if (!session_->canUndo(kind)) return;
  if (!session_->undo(kind)) showMessage(QStringLiteral("UndoErr"));
  showAll();
}

// Reads the chosen file and asks the user to confirm; only then does it apply the file. If the
// confirmation is declined, nothing changes and no message is shown.
void KeyboardPage::importConfig() {
  const auto file = options_.chooseFile(KeyboardFileDialog::ImportConfig, services_.window);
  if (!file) return;
  keyboard::OperationResult result;
  // If reading fails, imported is empty and result holds the reason, which is reported below.
  const auto imported = session_->readImport(*file, result);
  if (imported) {
    QStringList sections;
    for (const auto& [section, textId] : kSectionTexts) {
      if (std::find(imported->sections.begin(), imported->sections.end(), section) != imported->sections.end()) {
        sections << text(textId);
      }
    }
    // KBKeyMacro and FnKeyMacro share one text, so a file holding both names "MacroKeys" only
    // once.
    sections.removeDuplicates();
    QStringList profiles;
    // Profiles are shown counted from 1: onboard profile 0 is listed as "1".
    for (const int profile : imported->onboardProfiles) profiles << QString::number(profile + 1);
    const QString question =
        text("ImportReplace").arg(sections.join(QStringLiteral(", ")), profiles.join(QStringLiteral(", ")));
    if (!options_.confirm(services_.window, question)) return;
    result = session_->applyImport(*imported, *file);
  }
  if (!result.ok) {
    // The message id from the result is used, or "ImportErr" when it is empty. Only the first
    // problem is shown with it.
    showMessage(QString::fromStdString(result.messageId.empty() ? std::string("ImportErr") : result.messageId),
                result.problems.empty() ? std::string() : result.problems.front());
    return;
  }
  showAll();
}

void KeyboardPage::exportConfig(bool current) {
  const auto file = options_.chooseFile(KeyboardFileDialog::ExportConfig, services_.window);
  if (!file) return;
  // current selects whether only the current profile is written or all of them.
  const auto result = current ? session_->exportCurrent(*file) : session_->exportAll(*file);
  if (!result.ok) showMessage(QStringLiteral("ExportErr"));
}

void KeyboardPage::importMatrix() {
  const auto file = options_.chooseFile(KeyboardFileDialog::ImportMatrix, services_.window);
  if (!file) return;
  const auto result = session_->importMatrix(*file);
  if (!result.ok) {
    showMessage(QStringLiteral("ImportErr"), result.problems.empty() ? std::string() : result.problems.front());
    return;
  }
  // Only the keys are shown again, since a matrix import changes just those.
  showKeys();
}

// Opens the sleep time popup centred over the main window. Without a loader, a window or texts it
// opens nothing.
void KeyboardPage::openSleepTime() {
  if (!loader_ || !services_.window || !services_.texts) return;
  auto* popup = qtOwned<SleepTimePopup>(services_.settingsFile, services_.window->windowId(), services_.window->hub(),
                                        services_.window);
  popup->setAttribute(Qt::WA_DeleteOnClose);
  QString error;
  if (!popup->open(*loader_, *services_.texts, &error)) {
    debugLog(("keyboard page: " + error).toStdString());
    // The popup never opened, so its close would never come and it must be deleted here.
    delete popup;
    return;
  }
  popup->show();
  // The move follows show() so that rect() uses the popup's size after it has been laid out.
  popup->move(services_.window->geometry().center() - popup->rect().center());
}

}  // namespace qel::ui
