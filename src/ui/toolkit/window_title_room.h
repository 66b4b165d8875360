#pragma once
// Room for a window's title: the desktop draws it in its title bar beside the bar's
// icon and buttons, and cuts it short ("Hin…", or nothing at all) when the window is
// narrower than those together. Message boxes size themselves to their text only.

class QMessageBox;
class QWidget;

namespace qel::ui {

// The width the window needs for its whole title to show in its title bar.
int windowTitleRoom(const QWidget& window);

// Keeps the box at least as wide as its title needs (it sizes itself when shown).
void fitTitle(QMessageBox& box);

}  // namespace qel::ui
