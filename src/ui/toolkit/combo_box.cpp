#include "ui/toolkit/combo_box.h"

namespace qel::ui {

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {}

void ComboBox::showPopup() {
  // A page may fill the list on "predropdown", so it comes before the list is shown.
  emit preDropDown();
  QComboBox::showPopup();
  emit dropDown();
}

}  // namespace qel::ui
