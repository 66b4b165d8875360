/*
 * Puts buttons into exclusive QButtonGroups keyed by each button's "group" property. A group is
 * made the first time its name is seen, parented to the owner object, and found by name
 * afterwards. adopt and forget walk the same buttons, root included.
 */
#include "ui/toolkit/option_groups.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QWidget>

#include "ui/toolkit/qt_owned.h"

namespace qel::ui {

OptionGroups::OptionGroups(QObject& owner) : owner_(owner) {}

QList<QAbstractButton*> OptionGroups::buttonsAt(QWidget* root) {
  if (!root) return {};
  QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
  // findChildren skips root itself, so a root that is a button is put at the front.
  if (auto* self = qobject_cast<QAbstractButton*>(root)) buttons.prepend(self);
  return buttons;
}

void OptionGroups::adopt(QWidget* root) {
  for (QAbstractButton* button : buttonsAt(root)) add(*button);
}

void OptionGroups::forget(QWidget* root) {
  for (QAbstractButton* button : buttonsAt(root)) {
    // Buttons are removed only from groups this object made; a same-named group that is a
    // different object is left alone.
    if (QButtonGroup* group = button->group(); group && groups_.value(group->objectName()) == group) {
      group->removeButton(button);
    }
  }
}

void OptionGroups::add(QAbstractButton& button) {
  const QString name = button.property(kGroupProperty).toString();
  if (name.isEmpty()) return;
  // This is a reference into the hash: a new name inserts a null entry, which is filled in just
  // below.
  QButtonGroup*& group = groups_[name];
  if (!group) {
    group = qtOwned<QButtonGroup>(&owner_);
    group->setObjectName(name);
    group->setExclusive(true);
  }
  // On a repeated adopt, a button already in its group is left untouched.
  if (button.group() == group) return;
  button.setCheckable(true);
  group->addButton(&button);
}

QButtonGroup* OptionGroups::group(const QString& name) const { return groups_.value(name, nullptr); }

QAbstractButton* OptionGroups::selected(const QString& name) const {
  const QButtonGroup* found = group(name);
  return found ? found->checkedButton() : nullptr;
}

QList<QAbstractButton*> OptionGroups::options(const QString& name) const {
  const QButtonGroup* found = group(name);
  return found ? found->buttons() : QList<QAbstractButton*>{};
}

void OptionGroups::clearSelection(const QString& name) {
  QButtonGroup* found = group(name);
  if (!found) return;
  // An exclusive group will not uncheck its last checked button, so exclusivity is switched off
  // around the loop and then back on.
  found->setExclusive(false);
  for (QAbstractButton* button : found->buttons()) button->setChecked(false);
  found->setExclusive(true);
}

}  // namespace qel::ui
