/*
 * Implements the page's question interface with Qt widgets: each call builds a dialog on the
 * stack, runs it modally with exec() and destroys it on return, so no dialog outlives its answer.
 * The parent is held as a QPointer, so if that widget is gone the dialogs open without a parent.
 * makeSkinMessageBox styles each message box before its buttons are added.
 */
#include "ui/macro/macro_page_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "ui/toolkit/header_drag.h"

namespace qel::ui {
namespace {

class QtMacroPageDialogs final : public MacroPageDialogs {
 public:
  explicit QtMacroPageDialogs(QWidget& parent) : parent_(&parent) {}

  bool message(const QString& title, const QString& text, const QString& ok, const QString& cancel) override {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, parent_);
    makeSkinMessageBox(box);
    // An empty ok text falls back to "OK"; that button is also the default, so Enter chooses it.
    QPushButton* okButton = box.addButton(ok.isEmpty() ? QStringLiteral("OK") : ok, QMessageBox::AcceptRole);
    if (!cancel.isEmpty()) box.addButton(cancel, QMessageBox::RejectRole);
    box.setDefaultButton(okButton);
    box.exec();
    // The result compares against the OK button itself, so Cancel or any close that does not click
    // OK gives false.
    return box.clickedButton() == okButton;
  }

  QStringList openFiles(const QString& filter) override {
    QFileDialog dialog(parent_, QString(), QString(), filter);
    // Keeps Qt's own dialog instead of the platform's so the skin applies.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A rejected dialog gives an empty list, which the caller reads as no choice.
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
  }

  QString saveFile(const QString& filter, const QString& suggestedName) override {
    QFileDialog dialog(parent_, QString(), QString(), filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(suggestedName);
    // Guards front() against an accepted dialog that reports no selected file.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
  }

 private:
  QPointer<QWidget> parent_;
};

}  // namespace

std::unique_ptr<MacroPageDialogs> makeQtMacroPageDialogs(QWidget& parent) {
  return std::make_unique<QtMacroPageDialogs>(parent);
}

}  // namespace qel::ui
