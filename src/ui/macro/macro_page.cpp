/*
 * Builds the macro page, or a placeholder page that only shows the layout when there is no macro
 * store. MacroPage joins an editor over the store, a recorder that turns key strokes into events
 * through a key translator, and a capture that feeds each stroke to keyStroke. The page must be
 * given a container with attach before load can build the group tree and its controls. notify
 * handles the window's page notifications first and the controls after that. A recording is ended
 * before any other page command runs, and on a skin switch, on save and on shutdown.
 */
#include "ui/macro/macro_page.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QTreeWidget>
#include <utility>

#include "macro/macro_store.h"
#include "platform/debug_log.h"
#include "platform/keyboard_layout.h"
#include "ui/macro/macro_page_insert_popup.h"
#include "ui/shell/main_window_images.h"
#include "ui/shell/placeholder_page.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/qt_owned.h"
#include "ui/toolkit/window.h"

namespace qel::ui {
namespace {

// Calls back once, from the event loop, after the watched widget was first shown.
class OnFirstShow final : public QObject {
 public:
  // The filter is set in the constructor, so the object must be created before the widget's first
  // Show.
  OnFirstShow(QWidget& widget, std::function<void()> then) : then_(std::move(then)) { widget.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && then_) {
      // then_ is emptied by the exchange, so any later Show events do nothing even before the
      // filter is gone.
      watched->removeEventFilter(this);
      // The call is bound to this object, so if the watcher is destroyed before the event loop
      // runs it, the call is dropped.
      QTimer::singleShot(0, this, std::exchange(then_, {}));
    }
    // Returning false lets the Show event go on to the widget as usual.
    return false;
  }

 private:
  std::function<void()> then_;
};

MacVkAndText keyTranslator(const std::shared_ptr<const KeyboardLayout>& layout) {
  // Without a layout, the default translator is used.
  return layout ? MacVkAndText(layout) : MacVkAndText();
}

// These are the notification types that count as the user acting on the page, and while a
// recording runs they end it.
bool isPageCommand(const QString& type) {
  return type == notify::click || type == notify::itemSelect || type == notify::treeItemDoubleClick ||
         type == notify::itemRightClick || type == notify::returnKey;
}

}  // namespace

std::unique_ptr<DevicePage> makeMacroPage(const DevicePageServices& services) {
  if (!services.macros) {
    debugLog("macro page: no macro store; the page only shows its layout");
    return std::make_unique<PlaceholderPage>(*services.window, QString::fromLatin1(MacroPage::kLayoutName));
  }
  return std::make_unique<MacroPage>(services);
}

MacroPage::MacroPage(const DevicePageServices& services, MacroPageOptions options)
    : services_(services),
      dialogs_(std::move(options.dialogs)),
      keys_(keyTranslator(options.keyboardLayout)),
      editor_(*services.macros),
      recorder_(keys_, std::move(options.clock)),
      capture_([this](const KeyStroke& stroke) { keyStroke(stroke); }) {
  // When the options bring no dialogs, the page uses Qt dialogs over its window.
  if (!dialogs_) dialogs_ = makeQtMacroPageDialogs(*services_.window);
  // Leaving the page (or hiding the window) ends a recording: the keyboard is the user's again.
  capture_.setOnTargetHidden([this] {
    if (recording()) stopRecording(false);
  });
  setNewNames();
  // The slots of deleted macros are free again (the next binding takes them); what the
  // page must see to is that keys playing them stop doing so.
  editor_.setSlotRelease([this](const std::string& group, const std::string& macro) {
    const macro::MacroRecord* record = services_.macros->macro(group, macro);
    // Only deleting a macro that still had bindings sets this flag.
    if (record && record->hasBindings()) boundMacroDeleted_ = true;
  });
  // An unreadable macro file was kept aside at start: said once the window is up.
  if (services_.window->isVisible()) {
    QTimer::singleShot(0, services_.window, [this] { showFileNotice(); });
  } else {
    showWatcher_ = std::make_unique<OnFirstShow>(*services_.window, [this] { showFileNotice(); });
  }
}

MacroPage::~MacroPage() {
  // Capture is stopped first, so no key stroke reaches the page while it is being torn down.
  capture_.stop();
  // The popups refer to the page (its key names, its callbacks): they go with it.
  std::unique_ptr<QObject> popups[] = {std::unique_ptr<QObject>(itemPopup_.data()),
                                       std::unique_ptr<QObject>(insertPopup_.data()),
                                       std::unique_ptr<QObject>(menu_.data())};
}

// ---- The page ----

void MacroPage::attach(QWidget& container) {
  // The controls are about to go (a skin switch): a recording ends with what it has,
  // and the popups close unanswered.
  if (recording()) stopRecording(false);
  // root_ and loader_ are cleared below, so load must be called again before the page has
  // controls.
  if (insertPopup_) insertPopup_->close();
  if (itemPopup_) itemPopup_->close();
  container_ = &container;
  root_ = nullptr;
  loader_ = nullptr;
}

bool MacroPage::load(const LayoutLoader& loader, QString* error) {
  if (!container_) {
    if (error) *error = QString::fromLatin1(kLayoutName) + QStringLiteral(": the page has no container");
    return false;
  }
  if (recording()) stopRecording(false);
  // Notifications raised while the layout loads arrive with updating_ above zero, and notify drops
  // them.
  ++updating_;
  root_ = services_.window->loadInto(*container_, loader, QString::fromLatin1(kLayoutName), error);
  --updating_;
  if (!root_) return false;
  loader_ = &loader;
  skinFolder_ = loader.skinFolder();
  // The icons came from the previous skin folder, which may differ from the new one.
  icons_.clear();

  if (auto* groups = tree()) {
    groups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    groups->setHeaderHidden(true);
    // The highlight covers the name only, not the indentation before it.
    groups->setSelectionBehavior(QAbstractItemView::SelectItems);
    groups->setExpandsOnDoubleClick(false);  // a double click renames
    // The arrows of the groups come from the skin folder, which a style sheet names by its full path.
    const QString arrows = QDir(skinFolder_).filePath(QStringLiteral("MacroPage/branch_%1.svg"));
    groups->setStyleSheet(QStringLiteral("QTreeWidget::branch:has-children:closed { image: url(%1); }"
                                         "QTreeWidget::branch:has-children:open { image: url(%2); }")
                              .arg(arrows.arg(QStringLiteral("closed")), arrows.arg(QStringLiteral("open"))));
    QObject::connect(groups, &QTreeWidget::itemChanged, groups, [this](QTreeWidgetItem* item, int column) {
      // Changes made while updating_ is raised, and changes to other columns, are not taken as
      // renames.
      if (updating_ == 0 && column == 0) commitRename(item);
    });
  }
  setupEventList();
  showToolTips();
  if (auto* count = root_->findChild<QLineEdit*>(QStringLiteral("Edit_Macro_Time"))) {
    // The repeat count accepts up to five digits, so at most 99999.
    count->setValidator(qtOwned<QRegularExpressionValidator>(QRegularExpression(QStringLiteral("[0-9]{0,5}")), count));
  }
  if (auto* temp = root_->findChild<QWidget*>(QStringLiteral("btn_Macro_Temp"))) temp->setFocusPolicy(Qt::StrongFocus);

  // The first time, the first macro is shown.
  if (editor_.selection().group < 0 && !services_.macros->groups().empty()) {
    // On the first load, if the first group has no macros, the group itself is selected; otherwise
    // its first macro is.
    if (services_.macros->groups().front().macros.empty()) {
      editor_.selectGroup(0);
    } else {
      editor_.selectMacro(0, 0);
    }
  }
  rebuildTree();
  showSelection();
  showRecordButton();
  return true;
}

void MacroPage::notify(const Notification& n) {
  const QString& type = n.type;
  // What the window's logic passes on.
  if (isPageNotification(n, shell::PageNotification::MacroItemClosed)) return itemEditorClosed(true);
  if (isPageNotification(n, shell::PageNotification::MacroItemCanceled)) return itemEditorClosed(false);
  if (isPageNotification(n, shell::PageNotification::RecordKeyUp)) return tabArrived(n.lParam);
  if (isPageNotification(n, shell::PageNotification::MacroUpdate)) {
    // The keyboard or mouse page changed the bindings of macros: show them again.
    if (recording()) return;
    const auto selection = editor_.selection();
    // Selecting the same macro again reloads it from the store; its event selection is then
    // restored.
    if (selection.macro >= 0 && editor_.selectMacro(selection.group, selection.macro)) {
      editor_.selectEvent(selection.event);
    }
    return showSelection();
  }
  if (!root_ || updating_ > 0) return;

  const QString& name = n.senderName;
  if (recording() && isPageCommand(type) && name != QLatin1String("btn_Macro_Record")) endRecordingFor(n);

  if (type == notify::click) {
    if (name == QLatin1String("opt_Macro_AddMacGroup")) return addGroup();
    if (name == QLatin1String("opt_Macro_AddNewMac")) return addMacro();
    if (name == QLatin1String("opt_Macro_importMacGroup")) return importGroups();
    if (name == QLatin1String("opt_Macro_exportMacGroup")) return exportGroup();
    // A nonzero wParam starts a recording; zero stops it and keeps what was recorded.
    if (name == QLatin1String("btn_Macro_Record")) return n.wParam != 0 ? startRecording() : stopRecording(true);
    if (name == QLatin1String("btn_Macro_InsertKey")) return insertEvent(PopMacroSetWindow::Kind::Keyboard);
    if (name == QLatin1String("btn_Macro_Modify")) return editSelectedEvent();
    if (name == QLatin1String("btn_Macro_Delete")) return deleteSelectedEvent();
    if (name == QLatin1String("opt_Macro_CycleUntilRelease") || name == QLatin1String("opt_Macro_CycleUntilClick") ||
        name == QLatin1String("opt_Macro_CycleTimes")) {
      return chooseLoopMode(name);
    }
    return;
  }
  if (name == QLatin1String("tre_Macro_GroupDisplay")) {
    if (type == notify::itemSelect) {
      if (n.wParam < 0) return;
      // A negative lParam selects by wParam alone, with -1 as the second argument; otherwise
      // lParam goes first and wParam second.
      return n.lParam < 0 ? selectNode(int(n.wParam), -1) : selectNode(int(n.lParam), int(n.wParam));
    }
    if (type == notify::treeItemDoubleClick) return startRename(n.treeItem);
    if (type == notify::itemRightClick) return treeMenu(n.treeItem);
    return;
  }
  if (name == QLatin1String("list_Macro_KeyDisplay")) {
    if (type == notify::itemSelect) return editor_.selectEvent(int(n.wParam));
    if (type == notify::treeItemDoubleClick) return editSelectedEvent();
    if (type == notify::itemRightClick) return eventMenu();
    return;
  }
  if (name == QLatin1String("Edit_Macro_Time") && (type == notify::returnKey || type == notify::killFocus)) {
    return commitRepeatCount();
  }
}

// Ends the recording without keeping it, but only when the sender is one of the page's own
// controls. notify has already left out the record button.
void MacroPage::endRecordingFor(const Notification& n) {
  // Anything else the user does on the page ends the recording first.
  const QString& name = n.senderName;
  if (name.startsWith(QLatin1String("opt_Macro_")) || name.startsWith(QLatin1String("btn_Macro_")) ||
      name == QLatin1String("tre_Macro_GroupDisplay") || name == QLatin1String("list_Macro_KeyDisplay") ||
      name == QLatin1String("Edit_Macro_Time")) {
    stopRecording(false);
  }
}

// Saving only ends a recording that is still running.
void MacroPage::saveProfile() {
  if (recording()) stopRecording(false);
}

void MacroPage::shutdown() {
  if (recording()) stopRecording(false);
  capture_.stop();
}

void MacroPage::retranslate() {
  setNewNames();
  if (!root_) return;
  setupEventList();
  showToolTips();
  showSelection();
  showRecordButton();
}

void MacroPage::showToolTips() {
  // The group tools show icons only: their names are their tool tips.
  static constexpr std::pair<const char*, const char*> kTips[] = {
      {"opt_Macro_AddMacGroup", "New Group"},
      {"opt_Macro_AddNewMac", "New Macro"},
      {"opt_Macro_importMacGroup", "MacroImportGroup"},
      {"opt_Macro_exportMacGroup", "MacroExportGroup"},
  };
  for (const auto& [name, id] : kTips) {
    if (auto* control = root_->findChild<QWidget*>(QLatin1String(name))) control->setToolTip(text(id));
  }
}

void MacroPage::setNewNames() {
  editor_.setNewNames(text("New Group").toStdU16String(), text("New Macro").toStdU16String());
}

// ---- Texts and messages ----

QString MacroPage::text(const char* id) const {
  const QString key = QString::fromLatin1(id);
  if (!services_.texts) return key;
  const QString found = languageText(*services_.texts, key);
  return found.isEmpty() ? key : found;
}

bool MacroPage::ask(const char* titleId, const char* textId, bool withCancel) {
  // The cancel button is offered only when withCancel is set; the result is whatever the dialog
  // returns.
  return dialogs_->message(text(titleId), text(textId), text("MessageOK"),
                           withCancel ? text("MessageCancel") : QString());
}

void MacroPage::tell(const QString& fixedText) { dialogs_->message(QString(), fixedText, text("MessageOK"), {}); }

void MacroPage::showFileNotice() {
  const auto notice = services_.macros->takeNotice();
  if (!notice) return;
  debugLog("macro page: the macro file was unreadable (" + notice->reason + "); kept aside as " +
           notice->keptAside.string());
  QString message = text(notice->messageId.c_str());
  // When a kept-aside path exists, it is added after a blank line so the user can find the file.
  if (!notice->keptAside.empty())
    message += QStringLiteral("\n\n") + QString::fromStdString(notice->keptAside.string());
  dialogs_->message(text("Tip"), message, text("MessageOK"), {});
}

QIcon MacroPage::icon(const QString& name) {
  // Icons are cached by name until the next load clears the cache. A name whose file does not load
  // is cached as the icon loadIcon returned.
  if (const auto it = icons_.constFind(name); it != icons_.constEnd()) return *it;
  const QIcon loaded = loadIcon(skinFolder_, QStringLiteral("MacroPage/") + name + QStringLiteral(".svg"));
  icons_.insert(name, loaded);
  return loaded;
}

}  // namespace qel::ui
