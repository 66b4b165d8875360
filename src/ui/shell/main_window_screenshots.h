#pragma once
// Pictures of the windows for review: after the main window has started, each named
// view is shown in turn and saved as "<folder>/<skin>-<name>.png", then the program
// quits. The names come from the caller (scripts/screenshots keeps the list):
//   "main"               the main window as it starts
//   "page:<name>"        a page of the main window: home, keyboard, mouse, macro
//   "layout:<file.xml>"  any window or popup built from its skin layout alone
//   "menu:<file.xml>"    a menu layout (the notification menu)
//   "click:<control>"    a button of the window (or of the page in front) clicked; the
//                        window it opens is saved, or the main window when none opens
//   "setting:<option>"   the settings window on the tab of that option (opt_routine, ...)
//   "close"              the main window's close question
//   "message:<textId>"   the main window's message box with that text of the language
//   "tray"               the notification menu as the icon opens it, in the language
//   "skin"               the skin switch, as its control does it; this and later views
//                        are saved as "<new skin>-switch<N>-<name>.png"

#include <QString>
#include <QStringList>

namespace qel::ui {

class CQelMainWnd;

// Starts the sequence on the event loop; the program quits when it is done.
void startScreenshots(CQelMainWnd& window, const QString& folder, const QStringList& names, int settleMs);

}  // namespace qel::ui
