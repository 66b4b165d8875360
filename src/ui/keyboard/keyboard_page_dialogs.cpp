/*
 * Builds the three default ways the keyboard page asks the user something: a file dialog, an
 * information box and a yes-or-no question. Each factory returns a lambda matching the function
 * type the page accepts, so the page's constructor can fill any option left empty.
 */
#include "ui/keyboard/keyboard_page_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "ui/toolkit/header_drag.h"
#include "ui/toolkit/qt_owned.h"

namespace qel::ui {
namespace {

constexpr char kConfigFilter[] = "Config Flie(*.KB.Config)";
constexpr char kMatrixFilter[] = "All Files(*.ini)";

}  // namespace

KeyboardFileChooser defaultKeyboardFileChooser() {
  return [](KeyboardFileDialog kind, QWidget* parent) -> std::optional<std::filesystem::path> {
    QFileDialog dialog(parent);
    // Qt's own dialog is used so that the parent window's style sheet, copied on the next line,
    // also styles it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (parent) dialog.setStyleSheet(parent->window()->styleSheet());
    if (kind == KeyboardFileDialog::ExportConfig) {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      dialog.setDefaultSuffix(QStringLiteral("Config"));
    } else {
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Both config kinds share the config filter; only the matrix import looks for ini files.
    dialog.setNameFilter(QLatin1String(kind == KeyboardFileDialog::ImportMatrix ? kMatrixFilter : kConfigFilter));
    // A cancel, or an accept with no file, yields nullopt, which callers read as the user backing
    // out.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
  };
}

KeyboardMessageSink defaultKeyboardMessageSink() {
  return [](QWidget* parent, const QString& textId, const QString& text) {
    // The title is the parent window's title, or empty without a parent; when the language text is
    // empty, the raw text id is shown instead.
    auto* box = qtOwned<QMessageBox>(QMessageBox::Information, parent ? parent->window()->windowTitle() : QString(),
                                     text.isEmpty() ? textId : text, QMessageBox::Ok, parent);
    // open() returns at once without waiting, so the box deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    makeSkinMessageBox(*box);
    box->open();
  };
}

KeyboardConfirmation defaultKeyboardConfirmation() {
  return [](QWidget* parent, const QString& text) {
    // This box lives on the stack and exec() blocks until answered; only Yes counts as going on,
    // and closing the box counts as No.
    QMessageBox box(QMessageBox::Question, parent ? parent->window()->windowTitle() : QString(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    makeSkinMessageBox(box);
    return box.exec() == QMessageBox::Yes;
  };
}

}  // namespace qel::ui
