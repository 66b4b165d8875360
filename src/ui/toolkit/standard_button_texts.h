#pragma once
// Qt's own button words (a message box's OK, Cancel, Yes and No) in the program's
// language. Qt asks the application's translators for them; this one answers from the
// language file, and a new language re-words the boxes already open.

#include <QHash>
#include <QString>
#include <QTranslator>

#include "app/language_file.h"

namespace qel::ui {

class StandardButtonTexts final : public QTranslator {
 public:
  StandardButtonTexts() = default;
  ~StandardButtonTexts() override;
  StandardButtonTexts(const StandardButtonTexts&) = delete;
  StandardButtonTexts& operator=(const StandardButtonTexts&) = delete;

  // Takes the words of this language and (re)installs itself on the application.
  void setTexts(const LanguageTexts& texts);

  bool isEmpty() const override { return words_.isEmpty(); }
  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;

 private:
  QHash<QString, QString> words_;  // Qt's word without its "&" -> the language's
  bool installed_ = false;
};

}  // namespace qel::ui
