/*
 * Connects each named widget of a window to one sink function. attach walks a widget tree, and
 * attachOne marks each widget once, installs this object as its event filter and connects the
 * signals that fit its type. Every path ends in deliver, which builds a Notification and passes it
 * to the sink. eventFilter adds focus and hover notifications for watched named objects, and right
 * clicks on the list and tree viewports that attachOne also watches.
 */
#include "ui/toolkit/notify_adapter.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

#include "ui/toolkit/color_palette.h"
#include "ui/toolkit/combo_box.h"

namespace qel::ui {
namespace {

// Dynamic property set on a widget once it is attached; attachOne reads it to skip widgets it has
// seen before.
constexpr char kAttachedProperty[] = "_qel_notify_attached";

// The sink cannot tell unnamed objects apart, and names starting with "qt_" belong to Qt's
// internal child widgets, so neither kind notifies.
bool isNamed(const QObject* object) {
  const QString name = object->objectName();
  return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// An option in a QButtonGroup follows the group's exclusive flag; a button outside any group
// follows its own autoExclusive setting.
bool isExclusiveOption(const QAbstractButton& button) {
  return button.group() ? button.group()->exclusive() : button.autoExclusive();
}

// Tree rows: the item's row under its parent, and the parent's row (-1 at the top).
std::pair<std::int64_t, std::int64_t> treeRows(const QTreeWidget& tree, QTreeWidgetItem* item) {
  // A null item, as when the current item is cleared, gives -1 for both rows.
  if (!item) return {-1, -1};
  QTreeWidgetItem* parent = item->parent();
  // For example, the third top-level item gives {2, -1}, and the second child of that item gives
  // {1, 2}.
  if (!parent) return {tree.indexOfTopLevelItem(item), -1};
  QTreeWidgetItem* grandParent = parent->parent();
  // The parent's row is counted under the grandparent, or among the top-level items when the
  // parent is itself top-level.
  return {parent->indexOfChild(item),
          grandParent ? grandParent->indexOfChild(parent) : tree.indexOfTopLevelItem(parent)};
}

}  // namespace

NotifyAdapter::NotifyAdapter(Sink sink, QObject* parent) : QObject(parent), sink_(std::move(sink)) {}

// With no sink, every notification is dropped.
void NotifyAdapter::deliver(const Notification& notification) const {
  if (sink_) sink_(notification);
}

void NotifyAdapter::deliver(QObject* sender, QLatin1String type, std::int64_t wParam, std::int64_t lParam) const {
  Notification notification;
  notification.type = type;
  // sender must not be null, because its name is read here directly.
  notification.senderName = sender->objectName();
  notification.wParam = wParam;
  notification.lParam = lParam;
  notification.sender = sender;
  deliver(notification);
}

void NotifyAdapter::attach(QWidget* root) {
  if (!root) return;
  attachOne(*root);
  // findChildren is recursive, so every descendant is visited, and widgets attached before return
  // early in attachOne.
  for (QWidget* child : root->findChildren<QWidget*>()) attachOne(*child);
}

void NotifyAdapter::attachMenu(QMenu& menu) {
  // Actions of sub-menus reach the top menu's triggered signal too.
  connect(&menu, &QMenu::triggered, this, [this](QAction* action) {
    // The sender is the action itself, so senderName is the action's object name.
    if (isNamed(action)) deliver(action, notify::itemClick);
  });
}

void NotifyAdapter::attachOne(QWidget& widget) {
  // The marker is set before any connect, so a widget gets one set of connections however often
  // attach runs over it.
  if (!isNamed(&widget) || widget.property(kAttachedProperty).toBool()) return;
  widget.setProperty(kAttachedProperty, true);
  widget.installEventFilter(this);

  // The branches are tried in order and exclude each other, so a widget gets only the connections
  // of the first type it matches.
  if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
    connect(button, &QAbstractButton::clicked, this,
            [this, button](bool checked) { deliver(button, notify::click, checked); });
    connect(button, &QAbstractButton::toggled, this, [this, button](bool checked) {
      // Selecting an exclusive option unchecks the previous one, so reporting only the checked
      // side gives one "selectchanged" per choice instead of two.
      if (checked || !isExclusiveOption(*button)) deliver(button, notify::selectChanged, checked);
    });
  } else if (auto* slider = qobject_cast<QAbstractSlider*>(&widget)) {
    // sliderMoved is emitted only while the user drags, so values set by the program send nothing
    // here.
    connect(slider, &QAbstractSlider::sliderMoved, this,
            [this, slider](int value) { deliver(slider, notify::moveValueChanged, value); });
    // A release or an action signal comes before the slider takes the new value (its position
    // already holds it), so the commit is told from the event loop, when value() agrees.
    auto commit = [this, slider = QPointer<QAbstractSlider>(slider)] {
      // The position is read at signal time because it already holds the new value, and the queued
      // call delivers it after the slider has applied it.
      const int value = slider->sliderPosition();
      QMetaObject::invokeMethod(
          this,
          [this, slider, value] {
            // The QPointer drops the notification when the slider is deleted before the queued
            // call runs.
            if (slider) deliver(slider, notify::valueChanged, value);
          },
          Qt::QueuedConnection);
    };
    connect(slider, &QAbstractSlider::sliderReleased, this, commit);
    connect(slider, &QAbstractSlider::actionTriggered, this, [commit](int action) {
      // SliderMove is left out because dragging is already reported as moveValueChanged and ends
      // in sliderReleased; single steps, page steps and jumps to either end commit at once.
      if (action != QAbstractSlider::SliderNoAction && action != QAbstractSlider::SliderMove) commit();
    });
  } else if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
    connect(edit, &QLineEdit::returnPressed, this, [this, edit] { deliver(edit, notify::returnKey); });
    // textEdited, unlike textChanged, is not emitted for setText, so only user edits notify.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { deliver(edit, notify::textChanged); });
  } else if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
    // activated comes only from user choices; lParam is -1 because the previous index is not known
    // here.
    connect(combo, &QComboBox::activated, this,
            [this, combo](int index) { deliver(combo, notify::itemSelect, index, -1); });
    // Only the program's ComboBox has the drop-down signals, so a plain QComboBox sends only
    // itemSelect.
    if (auto* dropping = qobject_cast<ComboBox*>(combo)) {
      connect(dropping, &ComboBox::preDropDown, this, [this, combo] { deliver(combo, notify::preDropDown); });
      connect(dropping, &ComboBox::dropDown, this, [this, combo] { deliver(combo, notify::dropDown); });
    }
  } else if (auto* list = qobject_cast<QListWidget*>(&widget)) {
    connect(list, &QListWidget::currentItemChanged, this,
            [this, list](QListWidgetItem* current, QListWidgetItem* previous) {
              // A null current or previous item, as when the list is cleared, gives -1.
              deliver(list, notify::itemSelect, current ? list->row(current) : -1, previous ? list->row(previous) : -1);
            });
    connect(list, &QListWidget::itemClicked, this,
            [this, list](QListWidgetItem* item) { deliver(list, notify::itemClick, list->row(item)); });
    // Right presses go to the viewport and not to the list, so the viewport is watched too;
    // eventFilter recognises it through its parent.
    list->viewport()->installEventFilter(this);
  } else if (auto* tree = qobject_cast<QTreeWidget*>(&widget)) {
    auto treeNotify = [this, tree](QLatin1String type, QTreeWidgetItem* item) {
      const auto [row, parentRow] = treeRows(*tree, item);
      // Built by hand so it can carry the item pointer, which the short deliver overload cannot
      // pass.
      Notification notification{type, tree->objectName(), row, parentRow, tree, item};
      deliver(notification);
    };
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [treeNotify](QTreeWidgetItem* current) { treeNotify(notify::itemSelect, current); });
    connect(tree, &QTreeWidget::itemClicked, this,
            [treeNotify](QTreeWidgetItem* item) { treeNotify(notify::itemClick, item); });
    connect(tree, &QTreeWidget::itemDoubleClicked, this,
            [treeNotify](QTreeWidgetItem* item) { treeNotify(notify::treeItemDoubleClick, item); });
    tree->viewport()->installEventFilter(this);
  } else if (auto* palette = qobject_cast<ColorPalette*>(&widget)) {
    connect(palette, &ColorPalette::colorPicked, this,
            [this, palette](QRgb rgb) { deliver(palette, notify::colorChanged, static_cast<std::int64_t>(rgb)); });
  }
}

bool NotifyAdapter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Enter:
    case QEvent::Leave:
      // Focus and hover are reported for named objects only.
      if (!isNamed(watched)) break;
      deliver(watched, event->type() == QEvent::FocusIn    ? notify::setFocus
                       : event->type() == QEvent::FocusOut ? notify::killFocus
                       : event->type() == QEvent::Enter    ? notify::mouseEnter
                                                           : notify::mouseLeave);
      break;
    case QEvent::MouseButtonPress: {
      const auto* press = static_cast<QMouseEvent*>(event);
      // Only right presses are handled; left clicks already arrive through the item signals.
      if (press->button() != Qt::RightButton) break;
      const QPoint position = press->position().toPoint();
      // The watched object is a viewport only when its parent is a list or tree whose viewport it
      // is, and the press position is already in the viewport coordinates that itemAt expects.
      if (auto* list = qobject_cast<QListWidget*>(watched->parent()); list && list->viewport() == watched) {
        // A press on empty space finds no item and sends nothing.
        if (QListWidgetItem* item = list->itemAt(position)) deliver(list, notify::itemRightClick, list->row(item));
      } else if (auto* tree = qobject_cast<QTreeWidget*>(watched->parent()); tree && tree->viewport() == watched) {
        if (QTreeWidgetItem* item = tree->itemAt(position)) {
          const auto [row, parentRow] = treeRows(*tree, item);
          deliver(Notification{notify::itemRightClick, tree->objectName(), row, parentRow, tree, item});
        }
      }
      break;
    }
    default:
      break;
  }
  // Always false, so every event still reaches the widget itself.
  return false;
}

}  // namespace qel::ui
