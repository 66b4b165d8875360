#pragma once
// The macro page's questions to the user: message boxes with the language texts
// and the file choosers of import and export. The page asks through this interface
// so that tests can answer instead of the user.

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace qel::ui {

class MacroPageDialogs {
 public:
  virtual ~MacroPageDialogs() = default;

  // A message; with cancel it has the buttons OK and Cancel. True when OK was chosen
  // (always true without cancel).
  virtual bool message(const QString& title, const QString& text, const QString& ok, const QString& cancel) = 0;
  // Files to open; empty when the user cancelled. filter is "Name(*.pattern)".
  virtual QStringList openFiles(const QString& filter) = 0;
  // A file to write, asking before one is replaced; empty when cancelled.
  virtual QString saveFile(const QString& filter, const QString& suggestedName) = 0;
};

// Qt's message box and file dialogs (not the platform's own dialogs, so they take
// the skin), modal over parent.
std::unique_ptr<MacroPageDialogs> makeQtMacroPageDialogs(QWidget& parent);

}  // namespace qel::ui
