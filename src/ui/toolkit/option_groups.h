#pragma once
// Options grouped by name across a whole window, wherever they sit in the
// layout: a button with the dynamic property "group" (a text) is made checkable
// and joins the group of that name, in which at most one option is selected.

#include <QHash>
#include <QList>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QObject;
class QWidget;

namespace qel::ui {

inline constexpr char kGroupProperty[] = "group";

class OptionGroups {
 public:
  explicit OptionGroups(QObject& owner);  // owns the groups, Qt-style

  // Takes every grouped button at or below root; safe to repeat.
  void adopt(QWidget* root);
  // Lets go of the buttons at or below root (content about to be replaced).
  void forget(QWidget* root);

  QButtonGroup* group(const QString& name) const;  // nullptr for an unknown group
  QAbstractButton* selected(const QString& name) const;
  QList<QAbstractButton*> options(const QString& name) const;
  // Unselects every option of the group (a group otherwise keeps one selected).
  void clearSelection(const QString& name);

 private:
  void add(QAbstractButton& button);
  static QList<QAbstractButton*> buttonsAt(QWidget* root);

  QObject& owner_;
  QHash<QString, QButtonGroup*> groups_;  // Qt children of owner_
};

}  // namespace qel::ui
