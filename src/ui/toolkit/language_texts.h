#pragma once
// Puts the current language's texts on a window's controls. A control shows a text
// when it carries the dynamic property "textId" (a text id of the language files),
// set in the layout:
//   <property name="textId" stdset="0"><string>Setting</string></property>
// Labels, buttons, options and check boxes take it as their text, group boxes as their
// title, line edits as their placeholder, menu entries (QAction) as their text, and a
// window's top widget also as its title. A control's tool tip comes the same way from
// its "toolTipId" property (a button showing a symbol names itself in its tool tip).
// The language files' "Controls" entries then adjust the named controls: options,
// buttons and edits get the number as their "fontIndex" property (the skin's style
// sheet picks a font by it); a label with 0 is sized to its text.

#include <QString>

#include "app/language_file.h"

class QWidget;

namespace qel::ui {

inline constexpr char kTextIdProperty[] = "textId";
inline constexpr char kToolTipIdProperty[] = "toolTipId";
inline constexpr char kFontIndexProperty[] = "fontIndex";

QString languageText(const LanguageTexts& texts, const QString& id);

// Sets the texts of root and every control below it; returns how many were set.
int applyLanguageTexts(QWidget& root, const LanguageTexts& texts);
void applyControlAdjustments(QWidget& root, const LanguageTexts& texts);

}  // namespace qel::ui
