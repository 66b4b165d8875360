#pragma once
// The skins draw every popup's title bar themselves, so the desktop's frame would
// only add a second, foreign one. A popup made frameless here keeps its dialog
// nature (it stays above its owner, and modal where it was made modal) and is moved
// by dragging its own header instead of the missing frame.

#include <QString>

class QMessageBox;
class QWidget;

namespace qel::ui {

// The title bar the popup layouts of both skins share.
inline const QString kPopupHeaderName = QStringLiteral("popup_title_bar");

// Frameless, and moved by a left-button drag that starts on the control of that
// name (or on a child of it that does not take the mouse itself, such as its title
// label). The header is looked up at each press, so a layout reloaded later (a skin
// switch) keeps working. An empty name makes the whole window the handle: presses
// that no control takes move it. Call before the window is first shown.
void makeFramelessDraggable(QWidget& window, const QString& headerName = kPopupHeaderName);

// A message box of the program: frameless like the popups, its title shown as its own
// header ("msgbox_title"), moved by its body, and styled like its owner's window (a
// box with no parent keeps the default look).
void makeSkinMessageBox(QMessageBox& box);

}  // namespace qel::ui
