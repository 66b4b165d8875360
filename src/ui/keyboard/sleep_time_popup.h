#pragma once
// The keyboard's sleep-time popup (`CKBSpecialFuncSet`, layout "KBSpecialFuncSet.xml"):
// slider "Slider_Sleep_Time", edit "Edit_Sleep_Time" and label "Value_Sleep_Time"
// (1 ... 60 minutes); each committed value is stored and sent to the main window
// (message 2069) for the keyboard page.

#include <filesystem>

#include "app/language_file.h"
#include "app/settings_window_sleep_popup.h"
#include "ui/toolkit/window.h"

namespace qel::ui {

class SleepTimePopup : public Window {
 public:
  static constexpr const char* kLayoutName = "KBSpecialFuncSet.xml";

  // settingsFile: the settings file ("res/Set.ini" of the program folder).
  SleepTimePopup(const std::filesystem::path& settingsFile, WindowId mainWindow, QtMessageHub* hub,
                 QWidget* parent = nullptr);

  bool open(const LayoutLoader& loader, const LanguageTexts& texts, QString* error = nullptr);
  void notify(const Notification& notification) override;

 private:
  void showTime(int minutes);

  SleepTimePopupLogic logic_;
  int updating_ = 0;
};

}  // namespace qel::ui
