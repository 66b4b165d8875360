#pragma once
// A combo box that tells before and after its list drops down ("predropdown" and
// "dropdown"); the loader builds it for every QComboBox of a layout.

#include <QComboBox>

namespace qel::ui {

class ComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit ComboBox(QWidget* parent = nullptr);
  void showPopup() override;

 signals:
  void preDropDown();
  void dropDown();
};

}  // namespace qel::ui
