#include "ui/toolkit/standard_button_texts.h"

#include <QCoreApplication>
#include <QLatin1String>

namespace qel::ui {
namespace {

// Qt's words, as its platform themes ask for them, and the language file's ids.
constexpr struct {
  const char* word;
  const char* id;
} kWords[] = {{"OK", "MessageOK"}, {"Cancel", "MessageCancel"}, {"Yes", "MessageYes"}, {"No", "MessageNo"}};

}  // namespace

StandardButtonTexts::~StandardButtonTexts() {
  if (installed_) QCoreApplication::removeTranslator(this);
}

void StandardButtonTexts::setTexts(const LanguageTexts& texts) {
  words_.clear();
  for (const auto& [word, id] : kWords) {
    const std::string text = texts.text(id);
    if (!text.empty()) words_.insert(QLatin1String(word), QString::fromStdString(text));
  }
  // Installing again tells every widget that the language changed: open boxes re-word.
  if (installed_) QCoreApplication::removeTranslator(this);
  installed_ = QCoreApplication::installTranslator(this);
}

QString StandardButtonTexts::translate(const char* context, const char* sourceText, const char*, int) const {
  // The generic theme and the desktop themes each ask in their own context ("QPlatformTheme",
  // "QGnomeTheme", ...), some with a mnemonic ("&Yes").
  if (!context || !sourceText || !QLatin1String(context).endsWith(QLatin1String("Theme"))) return {};
  QString word = QString::fromUtf8(sourceText);
  word.remove(QLatin1Char('&'));
  return words_.value(word);
}

}  // namespace qel::ui
