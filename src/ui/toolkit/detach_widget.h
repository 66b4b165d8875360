#pragma once
// Replaced content leaves its window at once and is deleted once control is back in
// the event loop. Until then a deleteLater'd child is still a child: a lookup by name
// (findChild) would find the dying control before its replacement and show the new
// state on widgets nobody sees. The control that asked for the replacement (a click
// on one of them) stays alive until its own handler has returned.

#include <QWidget>

namespace qel::ui {

inline void detachAndDeleteLater(QWidget& widget) {
  widget.hide();
  widget.setParent(nullptr);  // hidden, so it never shows as a window of its own
  widget.deleteLater();
}

}  // namespace qel::ui
