/*
 * Puts text on a label either by language id, keeping the id so later re-wording finds it, or as
 * plain data with the id removed.
 */
#include "ui/shell/shown_text.h"

#include <QLabel>

#include "ui/toolkit/language_texts.h"

namespace qel::ui {

void showTextOf(QLabel& label, const LanguageTexts& texts, const QString& id) {
  label.setProperty(kTextIdProperty, id);
  label.setText(languageText(texts, id));
}

void showDataText(QLabel& label, const QString& text) {
  label.setProperty(kTextIdProperty, QVariant());
  label.setText(text);
}

}  // namespace qel::ui
