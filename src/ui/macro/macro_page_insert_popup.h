#pragma once
// Where a new event of the macro page goes ("PopMacroInsert.xml"): before or after
// the selected event ("opt_InsertBefor", "opt_InsertAfter"). "btn_Insert_OK" hands
// the choice to the page; "btn_Insert_Cancel", "btn_close" and closing drop it.

#include <functional>

#include "app/language_file.h"
#include "ui/toolkit/window.h"

namespace qel::ui {

class MacroInsertPopup : public Window {
 public:
  static constexpr const char* kLayoutName = "PopMacroInsert.xml";

  // chosen(true) for before, chosen(false) for after; called at most once.
  explicit MacroInsertPopup(std::function<void(bool before)> chosen, QWidget* parent = nullptr);

  bool open(const LayoutLoader& loader, const LanguageTexts& texts, QString* error = nullptr);
  bool finished() const { return finished_; }
  void notify(const Notification& notification) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void finish(bool accepted);

  std::function<void(bool)> chosen_;
  bool finished_ = false;
};

}  // namespace qel::ui
