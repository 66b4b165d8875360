/*
 * Helpers that show one widget in each row of a QListWidget and map a control inside such a widget
 * back to its row.
 */
#include "ui/toolkit/list_elements.h"

#include "ui/toolkit/qt_owned.h"

namespace qel::ui {

int appendListElement(QListWidget& list, std::unique_ptr<QWidget> element) {
  auto* item = qtOwned<QListWidgetItem>(&list);
  if (element) {
    // The row gets at least the element's minimum size, so an element with a smaller size hint is
    // not squeezed.
    item->setSizeHint(element->sizeHint().expandedTo(element->minimumSize()));
    list.setItemWidget(item, element.release());
  }
  return list.row(item);
}

int listRowOf(const QListWidget& list, const QObject* control) {
  // Element widgets are the viewport's direct children.
  for (const QObject* at = control; at; at = at->parent()) {
    // Walks up from the control to the ancestor whose parent is the viewport, and only that
    // ancestor is compared with the row widgets.
    if (at->parent() != list.viewport()) continue;
    for (int row = 0; row < list.count(); ++row) {
      if (list.itemWidget(list.item(row)) == at) return row;
    }
    return -1;
  }
  return -1;
}

}  // namespace qel::ui
