#pragma once
// Texts the window's code puts on a control. One that comes from the language files
// keeps its id on the control ("textId"), so the next language change re-words it with
// the layout's own texts; data (a device's name) drops the id, so that no language
// change can put a stale id's text over it.

#include <QString>

#include "app/language_file.h"

class QLabel;

namespace qel::ui {

void showTextOf(QLabel& label, const LanguageTexts& texts, const QString& id);
void showDataText(QLabel& label, const QString& text);

}  // namespace qel::ui
