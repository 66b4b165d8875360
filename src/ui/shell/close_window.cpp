/*
 * Runs the close-confirmation popup. open() loads the layout and sets the radio buttons and tick
 * box from the logic. notify() turns control notifications into logic calls. OkButton,
 * CancelButton, btn_close and a window-manager close all end in finish(). finish() acts only once:
 * it records the result, hides the popup, ends a waiting exec() loop and calls the finished
 * callback.
 */
#include "ui/shell/close_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QEventLoop>

#include "ui/toolkit/header_drag.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/qt_message_hub.h"

namespace qel::ui {

CloseWindow::CloseWindow(int closeOption, int remind, WindowId mainWindow, QtMessageHub* hub, QWidget* parent)
    : Window(hub, parent), logic_(closeOption, remind), mainWindow_(mainWindow) {
  makeFramelessDraggable(*this);
}

CloseWindow::~CloseWindow() {
  if (loop_) loop_->exit();
}

bool CloseWindow::open(const LayoutLoader& loader, const LanguageTexts& texts, QString* error) {
  if (!loadLayout(loader, QString::fromLatin1(kLayoutName), error)) return false;
  // updating_ stays raised while the controls are set, so notify() ignores the selectChanged
  // notifications they raise instead of feeding them back into the logic.
  ++updating_;
  applyLanguageTexts(*this, texts);
  applyControlAdjustments(*this, texts);
  const QString option = logic_.option() == 1 ? QStringLiteral("Exit") : QStringLiteral("Minimize");
  if (auto* button = findChild<QAbstractButton*>(option)) button->setChecked(true);
  if (auto* box = findChild<QAbstractButton*>(QStringLiteral("NotRemindAgain"))) {
    box->setChecked(logic_.notRemindAgainTicked());
  }
  --updating_;
  return true;
}

bool CloseWindow::exec() {
  setWindowModality(Qt::ApplicationModal);
  show();
  // A popup that finished before exec() returns its result at once rather than waiting on a loop
  // that nothing would exit.
  if (!finished_) {
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
  }
  return result_;
}

void CloseWindow::notify(const Notification& n) {
  if (updating_ > 0 || finished_) return;
  const QString& name = n.senderName;
  if (n.type == notify::selectChanged) {
    // Only the radio button being selected (wParam non-zero) counts; the deselection of the other
    // button is ignored.
    if ((name == QLatin1String("Minimize") || name == QLatin1String("Exit")) && n.wParam != 0) {
      logic_.chooseOption(name == QLatin1String("Exit") ? 1 : 0);
    } else if (name == QLatin1String("NotRemindAgain")) {
      logic_.setNotRemindAgain(n.wParam != 0);
    }
    return;
  }
  if (n.type != notify::click) return;
  if (name == QLatin1String("OkButton")) {
    if (hub()) logic_.confirm(*hub(), mainWindow_);
    finish(true);
  } else if (name == QLatin1String("CancelButton") || name == QLatin1String("btn_close")) {
    finish(false);
  }
}

void CloseWindow::closeEvent(QCloseEvent* event) {
  // Closed by the window manager: as "btn_close".
  if (!finished_) finish(false);
  event->accept();
}

void CloseWindow::finish(bool result) {
  if (finished_) return;
  finished_ = true;
  result_ = result;
  hide();
  if (loop_) loop_->exit();
  if (onFinished_) onFinished_(result);
}

}  // namespace qel::ui
