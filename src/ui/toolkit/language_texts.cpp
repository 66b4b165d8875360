/*
 * Walks a window's widget tree and its actions. It replaces texts, titles, placeholders and tool
 * tips with the current language's strings, looked up by the ids stored in dynamic properties. It
 * then applies the language's per-control adjustments, found by object name. A label sized by an
 * adjustment takes the size of whatever text it has at that moment.
 */
#include "ui/toolkit/language_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>

namespace qel::ui {
namespace {

// Returns false only for a child widget of no known kind. A window or a parentless widget counts
// as set, since it takes the text as its title.
bool setText(QWidget& control, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(&control)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(&control)) {
    group->setTitle(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(&control)) {
    edit->setPlaceholderText(text);
  } else if (!control.isWindow() && control.parentWidget()) {
    return false;
  }
  return true;
}

// Unpolishing and polishing again make the style sheet read the changed fontIndex property; a
// changed dynamic property alone does not restyle.
void repolish(QWidget& control) {
  control.style()->unpolish(&control);
  control.style()->polish(&control);
  control.update();
}

}  // namespace

QString languageText(const LanguageTexts& texts, const QString& id) {
  return QString::fromStdString(texts.text(id.toStdString()));
}

int applyLanguageTexts(QWidget& root, const LanguageTexts& texts) {
  int applied = 0;
  QList<QWidget*> controls = root.findChildren<QWidget*>();
  // The root is put first so that its own ids are applied like any child's.
  controls.prepend(&root);
  for (QWidget* control : controls) {
    // A tool tip and a text each count once, so one control can add two to the count.
    if (const QVariant tip = control->property(kToolTipIdProperty); tip.isValid() && !tip.toString().isEmpty()) {
      control->setToolTip(languageText(texts, tip.toString()));
      ++applied;
    }
    const QVariant id = control->property(kTextIdProperty);
    if (!id.isValid() || id.toString().isEmpty()) continue;
    const QString text = languageText(texts, id.toString());
    // A window's top widget, and a layout's top widget (it has a title of its own), name the window.
    if (control == &root || control->isWindow() || !control->windowTitle().isEmpty()) {
      control->setWindowTitle(text);
      // Both the control and its window take the title, so a layout's top widget inside another
      // window renames that window too.
      control->window()->setWindowTitle(text);
    }
    if (setText(*control, text)) ++applied;
  }
  // Menu entries (a layout's QMenu) carry their ids the same way.
  for (QAction* action : root.findChildren<QAction*>()) {
    const QVariant id = action->property(kTextIdProperty);
    if (!id.isValid() || id.toString().isEmpty()) continue;
    action->setText(languageText(texts, id.toString()));
    ++applied;
  }
  return applied;
}

void applyControlAdjustments(QWidget& root, const LanguageTexts& texts) {
  for (const auto& adjustment : texts.controls()) {
    const QString name = QString::fromStdString(adjustment.name);
    // The name is matched against the root first, then against the first child of that name found
    // below it; names not found are skipped.
    QWidget* control = root.objectName() == name ? &root : root.findChild<QWidget*>(name);
    if (!control) continue;
    if (auto* label = qobject_cast<QLabel*>(control)) {
      // For a label only 0 has an effect; any other value leaves it alone.
      if (adjustment.value == 0) label->adjustSize();
      continue;
    }
    if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control)) {
      control->setProperty(kFontIndexProperty, adjustment.value);
      repolish(*control);
    }
  }
}

}  // namespace qel::ui
