#pragma once
// The settings window (`Setting`, layout "Setting.xml"): a modal popup of the main
// window. Its controls map onto SettingsWindowLogic, which writes every choice to the
// settings file and tells the main window; this class only shows the values.

#include <QString>
#include <filesystem>
#include <functional>

#include "app/language_file.h"
#include "app/settings_window_logic.h"
#include "ui/toolkit/window.h"

class QSlider;

namespace qel::ui {

struct SettingWindowSetup {
  std::filesystem::path programFolder;  // holds res/Language/ (and res/Set.ini)
  std::filesystem::path settingsFile;   // empty: the program folder's res/Set.ini
  WindowId mainWindow = kNoWindow;
  AutostartPlace autostart;
  std::function<bool()> mouseBusy;
  AddressOpener openAddress = openWebAddress;
  bool newerVersion = false;  // a newer version is known (red points)
  QString versionText;        // the installed version, shown on the About tab
  // Asks the update server again (the About tab was chosen); the answer comes back
  // through setNewerVersionKnown. Null: nothing is asked.
  std::function<void()> checkVersion;
};

class SettingWindow : public Window {
 public:
  static constexpr const char* kLayoutName = "Setting.xml";

  SettingWindow(SettingWindowSetup setup, QtMessageHub* hub, QWidget* parent = nullptr);

  // Builds the window from the skin, shows the texts and the stored state.
  bool open(const LayoutLoader& loader, const LanguageTexts& texts, QString* error = nullptr);
  void retranslate(const LanguageTexts& texts);
  void setNewerVersionKnown(bool known);
  // Selects a tab as its option would: "opt_routine", "opt_more" or "opt_about".
  bool showTab(const QString& optionName);

  void notify(const Notification& notification) override;

  SettingsWindowLogic& logic() { return logic_; }

 private:
  void showState();
  void showRoutineTab();
  void showMoreTab();
  void showAboutTab();
  void showLanguages();
  void showTime(const QString& slider, const QString& edit, const QString& value, int minutes);
  void commitTime(const QString& sliderName, int value);
  void setChecked(const QString& name, bool checked);
  void bringToFront();
  QSlider* slider(const QString& name) const;

  SettingWindowSetup setup_;
  SettingsWindowLogic logic_;
  bool newerVersion_ = false;
  int updating_ = 0;  // notifications caused by showing values are not choices
};

}  // namespace qel::ui
