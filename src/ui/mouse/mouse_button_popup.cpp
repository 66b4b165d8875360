/*
 * Builds and runs the mouse page's button popup. open loads the layout, fills the function lists
 * from the function table and the macro tree from the macro store, shows the options for the
 * buttons the model has, and then selects the starting button. Clicks arrive through notify.
 * Choosing a function or a macro stores a pending choice for the selected button and redraws both
 * sides, while selecting another button drops that choice. finish runs once: it hides the popup
 * and, when accepted with a pending choice, hands that choice to onChosen before calling
 * onFinished. While updating_ is above zero, notify ignores control changes made from code.
 */
#include "ui/mouse/mouse_button_popup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include "app/layout_description.h"
#include "macro/macro_store.h"
#include "macro/macro_transfer.h"
#include "mouse/mouse_button_functions.h"
#include "platform/debug_log.h"
#include "ui/toolkit/header_drag.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/layout_description_apply.h"
#include "ui/toolkit/qt_owned.h"

namespace qel::ui {
namespace {

// The macro tree is the page after the function lists, so its index equals the number of lists.
constexpr int kMacroList = mouse::kFunctionListCount;  // the last page: the macros
// Each macro item carries its group's guid and its own guid under these two roles. Group items
// carry neither, which is how a click on a group is told apart.
constexpr int kGroupGuidRole = Qt::UserRole;
constexpr int kMacroGuidRole = Qt::UserRole + 1;
// Items fill each list's grid two per row. For example, the fifth item of a list (count 4) goes to
// row 2, column 0.
constexpr int kItemColumns = 2;

// Gives the list page that shows a value. Every value from kFirstMacroValue up belongs to the
// macro page, 21 is looked up as 20, and a value with no function gives -1.
int listOf(int value) {
  if (value >= mouse::kFirstMacroValue) return kMacroList;
  const mouse::MouseFunction* function = mouse::findMouseFunction(value == 21 ? 20 : value);
  return function ? static_cast<int>(function->list) : -1;
}

// The number behind a prefix of a control name, or -1.
int indexAfter(const QString& name, QLatin1String prefix) {
  if (!name.startsWith(prefix)) return -1;
  bool ok = false;
  // A suffix that is not a number fails toInt: "ItemMouse_7" gives 7, while "ItemMouse_x" gives
  // -1.
  const int index = name.mid(prefix.size()).toInt(&ok);
  return ok ? index : -1;
}

}  // namespace

QString mouseFunctionText(const LanguageTexts* texts, const mouse::MouseButtonBinding& binding) {
  // A macro binding shows the name stored in the binding. Other bindings take the language text of
  // their function, and otherwise whatever mouseFunctionName gives for the value.
  if (binding.value >= mouse::kFirstMacroValue) return QString::fromStdString(binding.displayName);
  const mouse::MouseFunction* function = mouse::findMouseFunction(binding.value == 21 ? 20 : binding.value);
  if (function && texts && texts->hasText(function->textId)) {
    return QString::fromStdString(texts->text(function->textId));
  }
  return QString::fromStdString(mouse::mouseFunctionName(binding.value));
}

MouseButtonPopup::MouseButtonPopup(MouseButtonPopupSetup setup, QWidget* parent)
    : Window(nullptr, parent), setup_(std::move(setup)), button_(setup_.button) {
  makeFramelessDraggable(*this);
  // Application-modal: no other window of the program takes input while the popup is open.
  setWindowModality(Qt::ApplicationModal);
}

QString MouseButtonPopup::text(std::string_view id, std::string_view fallback) const {
  if (setup_.texts && setup_.texts->hasText(id)) return QString::fromStdString(setup_.texts->text(id));
  return QString::fromUtf8(fallback.data(), static_cast<qsizetype>(fallback.size()));
}

bool MouseButtonPopup::open(const LayoutLoader& loader, QString* error) {
  // Every later step reads the model, so a popup without one refuses to open.
  if (!setup_.model) {
    if (error) *error = QStringLiteral("the button popup has no model");
    return false;
  }
  if (!loadLayout(loader, QString::fromLatin1(kLayoutName), error)) return false;
  setObjectName(QString::fromLatin1(kWindowName));
  // Keeps notify quiet while the controls are built and filled, so none of this counts as a user
  // choice.
  ++updating_;
  if (setup_.texts) {
    applyLanguageTexts(*this, *setup_.texts);
    applyControlAdjustments(*this, *setup_.texts);
  }
  buildItems();
  buildMacroTree();
  // The buttons the mouse has; its layout description may say more.
  for (int i = 0; i < mouse::kButtonCount; ++i) {
    if (auto* option = findChild<QWidget*>(QStringLiteral("opt_MouseKeySel_Click%1").arg(i))) {
      option->setVisible(i < setup_.model->description.keyNum);
    }
  }
  // The device's layout description is applied after the visibility loop, so it can override what
  // that loop set.
  const LayoutDescription description = readLayoutDescription(setup_.deviceFolder, kMouseKeySelLayoutFile);
  applyLayoutDescription(*this, description, QString::fromStdString(setup_.deviceFolder.string()));
  --updating_;
  // Runs after updating_ is back at zero. It does nothing when the profile has no binding for that
  // button.
  selectButton(button_);
  return true;
}

void MouseButtonPopup::buildItems() {
  // A separate running count per list puts each item in the next free cell of its own grid. A
  // function whose grid is missing is skipped and takes no cell.
  std::array<int, mouse::kFunctionListCount> counts{};
  for (const mouse::MouseFunction& function : mouse::mouseFunctions()) {
    const int list = static_cast<int>(function.list);
    auto* grid = findChild<QGridLayout*>(QStringLiteral("grid_MouseFn%1").arg(list));
    if (!grid) continue;
    auto* item = qtOwned<QPushButton>(text(function.textId, function.name));
    item->setObjectName(itemName(function.value));
    item->setCheckable(true);
    item->setProperty("fnitem", true);
    item->setProperty(kGroupProperty, QStringLiteral("MouseFnItem"));
    item->setFocusPolicy(Qt::NoFocus);
    item->setCursor(Qt::PointingHandCursor);
    item->setMinimumHeight(34);
    const int at = counts[static_cast<std::size_t>(list)]++;
    grid->addWidget(item, at / kItemColumns, at % kItemColumns);
  }
  if (auto* stack = findChild<QStackedWidget*>(QStringLiteral("stack_MouseFn"))) adopt(*stack);
}

void MouseButtonPopup::buildMacroTree() {
  auto* tree = findChild<QTreeWidget*>(QStringLiteral("tre_MouseFnMacro"));
  if (!tree) return;
  // The tree is rebuilt from nothing, leaving out hidden groups and hidden macros. Group items are
  // enabled but not selectable.
  tree->clear();
  if (!setup_.macros) return;
  for (const macro::MacroGroup& group : setup_.macros->groups()) {
    if (group.hidden) continue;
    auto* groupItem = qtOwned<QTreeWidgetItem>(tree, QStringList{QString::fromStdU16String(group.name)});
    groupItem->setFlags(Qt::ItemIsEnabled);
    for (const macro::MacroRecord& record : group.macros) {
      if (record.hidden) continue;
      auto* macroItem = qtOwned<QTreeWidgetItem>(groupItem, QStringList{QString::fromStdU16String(record.name)});
      macroItem->setData(0, kGroupGuidRole, QString::fromStdString(group.guid));
      macroItem->setData(0, kMacroGuidRole, QString::fromStdString(record.guid));
    }
  }
  tree->expandAll();
  if (auto* hint = findChild<QWidget*>(QStringLiteral("lab_MouseFnMacroHint"))) {
    // The hint shows only when the tree has no group at all; a shown group whose macros are all
    // hidden still hides it.
    hint->setVisible(tree->topLevelItemCount() == 0);
  }
}

const mouse::MouseButtonBinding* MouseButtonPopup::binding(int button) const {
  // A profile outside 0..kBindingSlots-1 gives no binding. So does a button whose name is missing
  // from that profile's table.
  if (setup_.profile < 0 || setup_.profile >= mouse::kBindingSlots) return nullptr;
  const auto& table = setup_.model->bindings[static_cast<std::size_t>(setup_.profile)];
  const auto found = table.find(mouse::buttonName(button));
  return found == table.end() ? nullptr : &found->second;
}

void MouseButtonPopup::showButtons() {
  ++updating_;
  for (int i = 0; i < mouse::kButtonCount; ++i) {
    auto* option = findChild<QAbstractButton*>(QStringLiteral("opt_MouseKeySel_Click%1").arg(i));
    const mouse::MouseButtonBinding* bound = binding(i);
    if (!option || !bound) continue;
    // The pending choice shows on its button already.
    mouse::MouseButtonBinding shown = *bound;
    if (pending_ && pending_->button == i) {
      shown.value = pending_->value;
      if (shown.value >= mouse::kFirstMacroValue) {
        shown.displayName = setup_.macros ? macro::macroKeyText(*setup_.macros, pending_->groupId, pending_->macroId)
                                          : std::string(macro::kMacroNullText);
      }
    }
    // Options are numbered from 1, so button 0 reads "1   <function text>".
    option->setText(QStringLiteral("%1   %2").arg(i + 1).arg(mouseFunctionText(setup_.texts, shown)));
    option->setChecked(i == button_);
  }
  --updating_;
}

void MouseButtonPopup::selectButton(int button) {
  if (!binding(button)) return;
  button_ = button;
  // Selecting another button drops any choice made for the previous one.
  pending_.reset();
  const mouse::MouseButtonBinding& bound = *binding(button);
  showChoice(bound.value, bound.macroGroupId, bound.macroId);
  showButtons();
}

void MouseButtonPopup::selectList(int list) {
  ++updating_;
  if (auto* stack = findChild<QStackedWidget*>(QStringLiteral("stack_MouseFn"))) stack->setCurrentIndex(list);
  const QString option =
      list == kMacroList ? QStringLiteral("opt_MouseFnListMacro") : QStringLiteral("opt_MouseFnList%1").arg(list);
  if (auto* button = findChild<QAbstractButton*>(option)) button->setChecked(true);
  --updating_;
}

void MouseButtonPopup::showChoice(int value, const std::string& groupId, const std::string& macroId) {
  ++updating_;
  // Clearing the item group first leaves at most the matching function item checked.
  optionGroups().clearSelection(QStringLiteral("MouseFnItem"));
  if (auto* item = findChild<QAbstractButton*>(itemName(value == 21 ? 20 : value))) item->setChecked(true);
  if (auto* tree = findChild<QTreeWidget*>(QStringLiteral("tre_MouseFnMacro"))) {
    tree->clearSelection();
    // The item whose two guids both match becomes current, and only when the value is a macro
    // value.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      const bool bound = value >= mouse::kFirstMacroValue &&
                         (*it)->data(0, kGroupGuidRole).toString().toStdString() == groupId &&
                         (*it)->data(0, kMacroGuidRole).toString().toStdString() == macroId;
      if (bound) tree->setCurrentItem(*it);
    }
  }
  --updating_;
  const int list = listOf(value);
  // A value that no list holds shows the first list.
  selectList(list >= 0 ? list : 0);
}

void MouseButtonPopup::choose(int value, std::string groupId, std::string macroId) {
  // The choice always belongs to the selected button and replaces any earlier pending choice.
  pending_ = MouseButtonChoice{button_, value, std::move(groupId), std::move(macroId)};
  showChoice(value, pending_->groupId, pending_->macroId);
  showButtons();
}

void MouseButtonPopup::notify(const Notification& n) {
  // Notifications raised during code-driven updates, or after finish, are ignored.
  if (updating_ > 0 || finished_) return;
  const QString& name = n.senderName;
  if (n.type == notify::itemClick && name == QLatin1String("tre_MouseFnMacro")) {
    // Group items have no macro guid, so clicking one chooses nothing.
    if (!n.treeItem || n.treeItem->data(0, kMacroGuidRole).toString().isEmpty()) return;
    return choose(mouse::kMacroBindingValue, n.treeItem->data(0, kGroupGuidRole).toString().toStdString(),
                  n.treeItem->data(0, kMacroGuidRole).toString().toStdString());
  }
  if (n.type != notify::click) return;
  if (name == QLatin1String("popok")) return finish(true);
  if (name == QLatin1String("popcancel") || name == QLatin1String("btn_close")) return finish(false);
  if (name == QLatin1String("btn_MouseFnDefault")) {
    // The default comes from the model's per-button list. A button index past that list's end
    // chooses nothing.
    const auto& defaults = setup_.model->description.buttonDefaults;
    if (button_ >= 0 && button_ < static_cast<int>(defaults.size()))
      choose(defaults[static_cast<std::size_t>(button_)]);
    return;
  }
  if (name == QLatin1String("opt_MouseFnListMacro")) return selectList(kMacroList);
  // opt_MouseFnListMacro is tested first because its suffix would fail toInt under the numbered
  // prefix.
  if (const int list = indexAfter(name, QLatin1String("opt_MouseFnList")); list >= 0) return selectList(list);
  if (const int button = indexAfter(name, QLatin1String("opt_MouseKeySel_Click")); button >= 0) {
    return selectButton(button);
  }
  // Item names carry the function value itself, so "ItemMouse_12" chooses value 12.
  if (const int value = indexAfter(name, QLatin1String("ItemMouse_")); value >= 0) return choose(value);
}

void MouseButtonPopup::finish(bool accepted) {
  // finished_ lets the callbacks run at most once, whether finish comes from a button, Escape or a
  // close.
  if (finished_) return;
  finished_ = true;
  hide();
  // Accepting with no pending choice calls only onFinished.
  if (accepted && pending_ && onChosen_) onChosen_(*pending_);
  if (onFinished_) onFinished_();
}

void MouseButtonPopup::closeEvent(QCloseEvent* event) {
  // A window close counts as a cancel. After finish has run, it changes nothing.
  finish(false);
  event->accept();
}

void MouseButtonPopup::keyPressEvent(QKeyEvent* event) {
  // Escape cancels; every other key goes on to Window.
  if (event->key() == Qt::Key_Escape) return finish(false);
  Window::keyPressEvent(event);
}

}  // namespace qel::ui
