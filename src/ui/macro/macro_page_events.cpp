// The macro page's event list with the item editor, the loop mode and the bindings
// of the selected macro.

#include <QAbstractButton>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTreeWidget>

#include "macro/macro_event_text.h"
#include "macro/macro_events.h"
#include "macro/macro_image.h"
#include "macro/macro_store.h"
#include "messaging/messages.h"
#include "platform/debug_log.h"
#include "ui/macro/macro_page.h"
#include "ui/macro/macro_page_insert_popup.h"
#include "ui/toolkit/qt_message_hub.h"
#include "ui/toolkit/qt_owned.h"
#include "ui/toolkit/window.h"

namespace qel::ui {
namespace {

using macro::EditStatus;
using macro::EventIcon;
using macro::EventMark;
using macro::LoopOption;

// kColumnCount follows the last real column and gives setColumnCount its value, so a new column
// goes before it.
enum Column { kNumberColumn, kEventColumn, kMarkColumn, kDelayColumn, kColumnCount };

// Maps an event's icon to a skin icon name; Keyboard and any value not listed fall through to
// "event_key".
QString iconName(EventIcon icon) {
  switch (icon) {
    case EventIcon::Mouse:
      return QStringLiteral("event_mouse");
    case EventIcon::Move:
      return QStringLiteral("event_move");
    case EventIcon::Dpi:
      return QStringLiteral("event_dpi");
    case EventIcon::Scroll:
      return QStringLiteral("event_scroll");
    case EventIcon::Keyboard:
      break;
  }
  return QStringLiteral("event_key");
}

// EventMark::None gives an empty name, which addEventRow reads as no mark icon for the row.
QString markName(EventMark mark) {
  switch (mark) {
    case EventMark::KeyDown:
      return QStringLiteral("mark_down");
    case EventMark::KeyUp:
      return QStringLiteral("mark_up");
    case EventMark::LeftUp:
      return QStringLiteral("mark_left_up");
    case EventMark::LeftDown:
      return QStringLiteral("mark_left_down");
    case EventMark::RightUp:
      return QStringLiteral("mark_right_up");
    case EventMark::RightDown:
      return QStringLiteral("mark_right_down");
    case EventMark::None:
      break;
  }
  return {};
}

// Gives the object name of the radio button for a loop option; Times and any value not listed give
// "opt_Macro_CycleTimes".
const char* optionName(LoopOption option) {
  switch (option) {
    case LoopOption::UntilRelease:
      return "opt_Macro_CycleUntilRelease";
    case LoopOption::UntilClick:
      return "opt_Macro_CycleUntilClick";
    case LoopOption::Times:
      break;
  }
  return "opt_Macro_CycleTimes";
}

// Function-local static empty texts, used when the services have no language texts, so the popups
// can still open.
const LanguageTexts& noTexts() {
  static const LanguageTexts none;
  return none;
}

}  // namespace

// Looks the list up by object name on every call; null before load or when the layout lacks it,
// and every caller returns early on null.
QTreeWidget* MacroPage::eventList() const {
  return root_ ? root_->findChild<QTreeWidget*>(QStringLiteral("list_Macro_KeyDisplay")) : nullptr;
}

// The number and delay columns have fixed widths (52 and 96 px) and the mark column 44 px with no
// heading; the event column stretches. With the last-section stretch off, the delay column keeps
// its width.
void MacroPage::setupEventList() {
  QTreeWidget* list = eventList();
  if (!list) return;
  list->setColumnCount(kColumnCount);
  list->setHeaderLabels({QStringLiteral("#"), text("Event"), QString(), text("Delay")});
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setIconSize(QSize(18, 18));
  QHeaderView* header = list->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(kNumberColumn, QHeaderView::Fixed);
  header->setSectionResizeMode(kEventColumn, QHeaderView::Stretch);
  header->setSectionResizeMode(kMarkColumn, QHeaderView::Fixed);
  header->setSectionResizeMode(kDelayColumn, QHeaderView::Fixed);
  header->resizeSection(kNumberColumn, 52);
  header->resizeSection(kMarkColumn, 44);
  header->resizeSection(kDelayColumn, 96);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (QTreeWidgetItem* headings = list->headerItem()) {
    headings->setTextAlignment(kDelayColumn, Qt::AlignRight | Qt::AlignVCenter);
  }
}

// Rebuilds every row from scratch. While recording it shows the recorder's events, otherwise the
// selected macro's stored events; with no macro selected the list stays empty.
void MacroPage::showEvents() {
  QTreeWidget* list = eventList();
  if (!list) return;
  // The updating_ count is raised around clear and setCurrentItem so these changes count as the
  // page's own, not the user's.
  ++updating_;
  list->clear();
  const auto& selection = editor_.selection();
  const macro::MacroData& data = recording() ? recorder_.events() : editor_.current().data;
  const bool shown = selection.macro >= 0;
  if (shown) {
    for (std::size_t i = 0; i < data.num; ++i) addEventRow(data, i);
    // A stored event index is kept only while it still names a row; for example, selection 5 after
    // the list shrank to 3 rows resets the editor's event selection to -1.
    if (selection.event >= 0 && selection.event < list->topLevelItemCount()) {
      list->setCurrentItem(list->topLevelItem(selection.event));
    } else {
      editor_.selectEvent(-1);
    }
  }
  --updating_;
  // Runs after updating_ is lowered; with no macro selected the size shown is 0.
  showImageSize(shown ? &data : nullptr);
}

void MacroPage::showImageSize(const macro::MacroData* data) {
  auto* label = root_ ? root_->findChild<QLabel*>(QStringLiteral("lab_Macro_EventCount")) : nullptr;
  if (!label) return;
  // The size counts all data->num events; the level then appends the near or over warning to the
  // size and its limit.
  const std::size_t size = data ? macro::imageSizeOfEvents(*data, data->num) : 0;
  QString shown = text("MacroSizeBytes").arg(size).arg(macro::kMaxImageSize);
  switch (macro::imageSizeLevel(size)) {
    case macro::ImageSizeLevel::Near:
      shown += QStringLiteral(" - ") + text("MacroSizeNear");
      break;
    case macro::ImageSizeLevel::Over:
      shown += QStringLiteral(" - ") + text("MacroSizeOver");
      break;
    case macro::ImageSizeLevel::Fits:
      break;
  }
  label->setText(shown);
}

void MacroPage::addEventRow(const macro::MacroData& data, std::size_t index) {
  QTreeWidget* list = eventList();
  if (!list) return;
  const macro::MacroEvent event = data.event(index);
  const macro::EventDisplay display =
      macro::describeEvent(event, [this](std::uint8_t usage) { return recorder_.eventKeyName(usage); });
  // The row is created with the list as parent, which appends it; numbering starts at 1, so index
  // 0 shows "1".
  auto* row = qtOwned<QTreeWidgetItem>(list);
  row->setText(kNumberColumn, QString::number(index + 1));
  row->setIcon(kEventColumn, icon(iconName(display.icon)));
  QString shown = QString::fromStdString(display.text);
  // Any detail text follows the event text after two spaces.
  if (!display.detail.empty()) shown += QStringLiteral("  ") + QString::fromStdString(display.detail);
  row->setText(kEventColumn, shown);
  if (const QString mark = markName(display.mark); !mark.isEmpty()) row->setIcon(kMarkColumn, icon(mark));
  row->setText(kDelayColumn, QString::fromStdString(macro::formatDelay(event.delay)));
  row->setTextAlignment(kDelayColumn, Qt::AlignRight | Qt::AlignVCenter);
}

// Updates only the delay cell of a row that already exists, reading macDly directly; an index past
// the rows is ignored.
void MacroPage::showDelay(const macro::MacroData& data, std::size_t index) {
  QTreeWidget* list = eventList();
  if (!list || int(index) >= list->topLevelItemCount()) return;
  list->topLevelItem(int(index))->setText(kDelayColumn, QString::fromStdString(macro::formatDelay(data.macDly[index])));
}

int MacroPage::selectedEvent() const {
  QTreeWidget* list = eventList();
  // -1 when nothing is current; otherwise the row of the current item.
  if (!list || !list->currentItem()) return -1;
  return list->indexOfTopLevelItem(list->currentItem());
}

// Keeps the list's current row and the editor's event selection in step; an out-of-range row, such
// as -1, clears both.
void MacroPage::selectEventRow(int row) {
  QTreeWidget* list = eventList();
  if (!list) return;
  ++updating_;
  if (row >= 0 && row < list->topLevelItemCount()) {
    list->setCurrentItem(list->topLevelItem(row));
    list->scrollToItem(list->currentItem());
    editor_.selectEvent(row);
  } else {
    list->setCurrentItem(nullptr);
    editor_.selectEvent(-1);
  }
  --updating_;
}

// ---- Loop mode and bindings ----

void MacroPage::showLoopMode() {
  if (!root_) return;
  const bool shown = editor_.selection().macro >= 0;
  const macro::MacroData& data = editor_.current().data;
  // The loop option is derived from rptType even with no macro selected; it is only applied when
  // shown is true.
  const LoopOption option = macro::loopOptionOf(data.rptType);
  ++updating_;
  if (shown) {
    if (auto* button = root_->findChild<QAbstractButton*>(QLatin1String(optionName(option)))) {
      button->setChecked(true);
    }
  } else {
    // With no macro, the "MacroLoopMode" option group is cleared through the main window so no
    // radio stays checked.
    services_.window->optionGroups().clearSelection(QStringLiteral("MacroLoopMode"));
  }
  if (auto* count = root_->findChild<QLineEdit*>(QStringLiteral("Edit_Macro_Time"))) {
    // The count shows at least 1, so a stored macRpt of 0 displays "1"; it can be edited only in
    // Times mode.
    count->setText(shown ? QString::number(std::max<int>(data.macRpt, 1)) : QString());
    count->setEnabled(shown && option == LoopOption::Times);
  }
  --updating_;
}

// Lists one row per binding of the selected macro as "device · key (config)"; the count label is
// set even when the list widget is missing and shows 0 with no macro.
void MacroPage::showBindings() {
  if (!root_) return;
  auto* list = root_->findChild<QListWidget*>(QStringLiteral("list_Macro_BindDisplay"));
  std::vector<macro::BindingRow> rows;
  if (editor_.selection().macro >= 0) rows = macro::bindingRows(editor_.current());
  if (list) {
    list->clear();
    for (const auto& row : rows) {
      list->addItem(QStringLiteral("%1 · %2  (%3)")
                        .arg(QString::fromStdU16String(row.device), QString::fromStdString(row.keyName),
                             QString::fromStdString(row.config)));
    }
  }
  if (auto* count = root_->findChild<QLabel*>(QStringLiteral("lab_Macro_BindNum"))) {
    count->setText(QString::asprintf("%d", int(rows.size())));
  }
}

// The loop options and event buttons work only on a selected macro, so they are enabled just while
// one is.
void MacroPage::enableMacroControls() {
  if (!root_) return;
  const bool shown = editor_.selection().macro >= 0;
  for (const char* name : {"opt_Macro_CycleUntilRelease", "opt_Macro_CycleUntilClick", "opt_Macro_CycleTimes",
                           "btn_Macro_InsertKey", "btn_Macro_Modify", "btn_Macro_Delete"}) {
    if (auto* control = root_->findChild<QWidget*>(QLatin1String(name))) control->setEnabled(shown);
  }
}

void MacroPage::chooseLoopMode(const QString& optionName) {
  if (editor_.selection().macro < 0) return;
  auto* count = root_->findChild<QLineEdit*>(QStringLiteral("Edit_Macro_Time"));
  // The count box's current text goes in with the new option, so switching to Times keeps a count
  // the user already typed.
  const std::uint16_t repeat = macro::parseRepeatCount(count ? count->text().toStdString() : std::string());
  const EditStatus status = editor_.SetLoopMode(macro::loopOptionFromControl(optionName.toStdString()), repeat);
  // Redisplays from the editor, so the controls show what was stored rather than what was clicked.
  showLoopMode();
  reportStatus(status);
}

void MacroPage::commitRepeatCount() {
  if (editor_.selection().macro < 0) return;
  const macro::MacroData& data = editor_.current().data;
  // The count is committed only in Times mode; in the other modes the field is disabled.
  if (macro::loopOptionOf(data.rptType) != LoopOption::Times) return;
  auto* count = root_->findChild<QLineEdit*>(QStringLiteral("Edit_Macro_Time"));
  if (!count) return;
  const std::uint16_t repeat = macro::parseRepeatCount(count->text().toStdString());
  // An unchanged value is not written; the redisplay replaces the typed text with the stored
  // number.
  if (repeat == data.macRpt) return showLoopMode();
  const EditStatus status = editor_.SetLoopMode(LoopOption::Times, repeat);
  showLoopMode();
  reportStatus(status);
}

// ---- Events ----

void MacroPage::eventMenu() {
  // The event menu exists only for a selected macro.
  if (editor_.selection().macro < 0) return;
  // A previous menu still open is deleted later, so at most one event menu is in use.
  if (menu_) menu_->deleteLater();
  // The menu belongs to the main window and deletes itself when it closes.
  menu_ = qtOwned<QMenu>(services_.window);
  menu_->setObjectName(QStringLiteral("menu_Macro_Event"));
  menu_->setAttribute(Qt::WA_DeleteOnClose);
  const auto add = [this](const char* name, const char* textId) {
    QAction* action = menu_->addAction(text(textId));
    action->setObjectName(QLatin1String(name));
  };
  add("menu_Macro_InsertKB", "InsertKey");
  add("menu_Macro_InsertMouse", "MacroInsertMouse");
  add("menu_Macro_InsertXY", "MacroInsertMove");
  add("menu_Macro_InsertScroll", "MacroInsertScroll");
  add("menu_Macro_InsertDelay", "InsertDelay");
  // Edit and delete are offered only when an event row is selected.
  if (selectedEvent() >= 0) {
    menu_->addSeparator();
    add("modify", "MacroEditEvent");
    add("menu_Macro_Delete", "MacroDeleteEvent");
  }
  // Using menu_ as the context drops the connection with the menu; choices go by action object
  // name to menuChosen.
  QObject::connect(menu_, &QMenu::triggered, menu_,
                   [this](QAction* action) { menuChosen(action ? action->objectName() : QString()); });
  menu_->popup(QCursor::pos());
}

void MacroPage::insertEvent(PopMacroSetWindow::Kind kind) {
  if (editor_.selection().macro < 0) {
    ask("Tip", "SelMacro", false);
    return;
  }
  const std::size_t count = editor_.current().data.num;
  // A macro already at kMaxEvents gets the fixed limit text and no editor.
  if (count >= macro::kMaxEvents) return tell(QString::fromLatin1(macro::kMoreThanLimitText.data()));
  const int row = selectedEvent();
  // With no row selected the new event is appended: its index is the current event count.
  if (row < 0) return openItemEditor(PopMacroSetWindow::Mode::Insert, kind, count);
  if (!loader_) return;
  if (insertPopup_) insertPopup_->deleteLater();
  // Before inserts at the selected row, after at the next one; for selected row 2, before gives
  // index 2 and after gives 3.
  auto* popup = qtOwned<MacroInsertPopup>(
      [this, kind, row](bool before) {
        if (insertPopup_) insertPopup_->deleteLater();
        openItemEditor(PopMacroSetWindow::Mode::Insert, kind, std::size_t(before ? row : row + 1));
      },
      services_.window);
  QString error;
  // If the popup's layout fails to load, the event is inserted after the selected row without
  // asking.
  if (!popup->open(*loader_, services_.texts ? *services_.texts : noTexts(), &error)) {
    debugLog(("macro page: " + error).toStdString());
    popup->deleteLater();
    return openItemEditor(PopMacroSetWindow::Mode::Insert, kind, std::size_t(row + 1));
  }
  insertPopup_ = popup;
  popup->show();
  // Moved after show so the popup's rect has its size when it is centred on the main window.
  popup->move(services_.window->geometry().center() - popup->rect().center());
}

void MacroPage::openItemEditor(PopMacroSetWindow::Mode mode, PopMacroSetWindow::Kind kind, std::size_t index) {
  if (!loader_) return;
  if (itemPopup_) itemPopup_->deleteLater();
  std::optional<macro::MacroEvent> event;
  if (mode == PopMacroSetWindow::Mode::Edit) {
    // Edit needs an existing index and preloads that event into the editor; Insert opens with no
    // event.
    if (index >= editor_.current().data.num) return;
    event = editor_.current().data.event(index);
  }
  // itemEditorClosed writes the result at this index.
  itemIndex_ = index;
  auto* popup =
      qtOwned<PopMacroSetWindow>(keys_, services_.window->windowId(), services_.window->hub(), services_.window);
  QString error;
  if (!popup->open(*loader_, services_.texts ? *services_.texts : noTexts(), mode, kind, event, &error)) {
    debugLog(("macro page: " + error).toStdString());
    popup->deleteLater();
    return;
  }
  itemPopup_ = popup;
  // The overlay is posted before the popup is shown; itemEditorClosed removes it.
  showOverlay(true);
  popup->show();
  popup->move(services_.window->geometry().center() - popup->rect().center());
}

void MacroPage::itemEditorClosed(bool applied) {
  // The member is cleared and the overlay hidden before anything else, so each close path removes
  // the overlay even when the popup is already gone.
  QPointer<PopMacroSetWindow> popup = itemPopup_;
  itemPopup_ = nullptr;
  showOverlay(false);
  if (!popup) return;
  // Result and mode are read before deleteLater queues the popup's deletion.
  const auto result = popup->result();
  const auto mode = popup->mode();
  popup->deleteLater();
  if (!applied || !result) return;
  const EditStatus status = mode == PopMacroSetWindow::Mode::Insert ? editor_.InsertEvent(itemIndex_, *result)
                                                                    : editor_.EditEvent(itemIndex_, *result);
  if (status == EditStatus::MoreThanLimit) return tell(QString::fromLatin1(macro::kMoreThanLimitText.data()));
  // These statuses leave the macro unchanged, so the list is not redrawn and the failure is only
  // logged.
  if (status == EditStatus::Unsupported || status == EditStatus::BadIndex || status == EditStatus::NothingSelected) {
    debugLog("macro page: the event at " + std::to_string(itemIndex_) + " was not changed");
    return;
  }
  showEvents();
  // Selects the inserted or edited event, which sits at itemIndex_ after the redraw.
  selectEventRow(int(itemIndex_));
  if (status == EditStatus::DoneSizeWarning) ask("Tip", "Exceed", false);
  reportStatus(status);
}

void MacroPage::editSelectedEvent() {
  if (editor_.selection().macro < 0) {
    ask("Tip", "SelMacro", false);
    return;
  }
  const int row = selectedEvent();
  if (row < 0) {
    ask("Tip", "SelWarn", false);
    return;
  }
  // The editor opens with the kind of the existing event.
  const auto event = editor_.current().data.event(std::size_t(row));
  openItemEditor(PopMacroSetWindow::Mode::Edit, PopMacroSetWindow::kindOf(event), std::size_t(row));
}

void MacroPage::deleteSelectedEvent() {
  if (editor_.selection().macro < 0) {
    ask("Tip", "SelMacro", false);
    return;
  }
  const int row = selectedEvent();
  if (row < 0) {
    ask("Tip", "SelWarn", false);
    return;
  }
  const EditStatus status = editor_.DeleteEvent(std::size_t(row));
  showEvents();
  // Selects the same row, or the new last one when the last was deleted: deleting row 4 of 5
  // leaves 4 events, so min(4, 3) selects 3; an emptied macro gives -1, which clears the
  // selection.
  selectEventRow(std::min(row, int(editor_.current().data.num) - 1));
  reportStatus(status);
}

void MacroPage::showOverlay(bool shown) {
  // Posts kOverlay with 1 or 0 to the main window through its hub; without a hub nothing is
  // posted.
  if (QtMessageHub* hub = services_.window->hub()) {
    hub->post(services_.window->windowId(), WindowMessage{msg::kOverlay, shown ? 1 : 0, 0, {}});
  }
}

}  // namespace qel::ui
