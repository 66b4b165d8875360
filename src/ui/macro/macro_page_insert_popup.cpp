/*
 * Asks where a new event goes in a window-modal, frameless, draggable popup whose layout opens
 * with "after" checked. OK, the Cancel and close buttons and closing the window all end in finish,
 * which sets finished_ on its first call. The callback therefore runs at most once, only on OK,
 * with true when the "before" option is checked.
 */
#include "ui/macro/macro_page_insert_popup.h"

#include <QAbstractButton>
#include <QCloseEvent>

#include "ui/toolkit/header_drag.h"
#include "ui/toolkit/language_texts.h"

namespace qel::ui {

MacroInsertPopup::MacroInsertPopup(std::function<void(bool before)> chosen, QWidget* parent)
    : Window(nullptr, parent), chosen_(std::move(chosen)) {
  makeFramelessDraggable(*this);
  setWindowModality(Qt::WindowModal);
}

bool MacroInsertPopup::open(const LayoutLoader& loader, const LanguageTexts& texts, QString* error) {
  if (!loadLayout(loader, QString::fromLatin1(kLayoutName), error)) return false;
  applyLanguageTexts(*this, texts);
  applyControlAdjustments(*this, texts);
  if (auto* after = findChild<QAbstractButton*>(QStringLiteral("opt_InsertAfter"))) after->setChecked(true);
  return true;
}

void MacroInsertPopup::notify(const Notification& n) {
  if (finished_ || n.type != notify::click) return;
  if (n.senderName == QLatin1String("btn_Insert_OK")) {
    finish(true);
  } else if (n.senderName == QLatin1String("btn_Insert_Cancel") || n.senderName == QLatin1String("btn_close")) {
    finish(false);
  }
}

void MacroInsertPopup::closeEvent(QCloseEvent* event) {
  // Also runs after OK has hidden the popup; finished_ then makes it do nothing.
  finish(false);
  event->accept();
}

void MacroInsertPopup::finish(bool accepted) {
  if (finished_) return;
  finished_ = true;
  hide();
  if (!accepted) return;
  // A layout without the "before" button counts as after.
  auto* before = findChild<QAbstractButton*>(QStringLiteral("opt_InsertBefor"));
  if (chosen_) chosen_(before && before->isChecked());
}

}  // namespace qel::ui
