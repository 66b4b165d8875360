#pragma once
// Lists whose elements are small layouts (a label and a button, say), built with
// Window::createPart and placed in a QListWidget.

#include <QListWidget>
#include <memory>

namespace qel::ui {

// Appends the element as the list's last row; returns that row.
int appendListElement(QListWidget& list, std::unique_ptr<QWidget> element);

// The row of the element that holds the control (a button inside an element,
// say), or -1 when the control is not inside an element of the list.
int listRowOf(const QListWidget& list, const QObject* control);

}  // namespace qel::ui
