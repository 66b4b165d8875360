#pragma once
// The mouse page ("mousekey.xml"): the mouse picture with a marker per button (top
// and side, placed by the device's "/Position/mousekey.json" and "mousekey2.json"),
// the button list and the button popup; DPI levels with their enable boxes, colours
// and the step slider with its row labels, the report rate, the fire key interval;
// the lighting panel; the onboard profile; the extra menu (import, export, reset).
//
// The page binds the controls to its MouseSession (model, flags, apply worker and
// file operations) and holds no rules of its own: an edit changes the model through
// mouse_page_edits.h and asks the main window for the write (message 2051), which
// comes back as startApply(); the run's end comes back as applyProgress().

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/page_notice.h"
#include "mouse/mouse_session.h"
#include "ui/shell/device_notice_bar.h"
#include "ui/shell/device_page.h"
#include "ui/toolkit/window.h"

namespace qel::ui {

class MousePage : public DevicePage {
 public:
  // Asks for the file of an import (save false) or an export (save true): its path,
  // or an empty text when the user cancels. Replaceable for tests.
  using FileChooser = std::function<QString(bool save)>;
  // The colour popup's mode of the mouse page (2 is the keyboard's).
  static constexpr int kColourMode = 1;

  explicit MousePage(const DevicePageServices& services);
  ~MousePage() override;

  void attach(QWidget& container) override;
  bool load(const LayoutLoader& loader, QString* error = nullptr) override;
  bool loaded() const override { return root_ != nullptr; }
  void setDevice(const PageDevice& device) override;
  void notify(const Notification& notification) override;
  bool startApply(std::int64_t wParam, std::int64_t lParam) override;
  bool applyProgress(const WindowMessage& message) override;
  int currentProfile() const override;
  void retranslate() override;
  void shutdown() override;

  void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
  // Null until a mouse is set (and without devices).
  mouse::MouseSession* session() const { return session_.get(); }
  // A write runs (requests are dropped meanwhile).
  bool busy() const { return session_ && session_->running(); }
  QWidget* root() const { return root_; }
  // The extra menu "btn_MouseMenu" opened last (null once it has closed).
  QMenu* extraMenu() const { return menu_; }
  // How many of the page's runs have ended (each is taken into the model).
  int finishedRuns() const { return finishedRuns_; }

 private:
  // What the colour popup was opened for.
  struct ColourTarget {
    bool dpi = true;  // a DPI level; otherwise a lighting colour
    int index = 0;
  };

  // mouse_page.cpp: device, requests, runs, menu and messages.
  void fill();
  // Asks for the write of kind (none for -1); fire: the fire value changed.
  void request(int kind, bool fire = false);
  void postApply(int kind, bool full);
  void switchProfile(int profile);
  bool takeSettingsChanges(int& kind);
  void openMenu(QWidget& button);
  void menuCommand(const QString& name);
  // Asks before the checked import replaces anything; "Yes" imports.
  void askImport(const mouse::ImportPlan& plan);
  void afterReload();
  // "%1" of the text, when given, is replaced by detail.
  void showMessage(const std::string& textId, const std::string& detail = {});
  void showBusy(bool shown);
  // The notice band: the mouse absent, or the last write failed.
  void showNotice();
  const LanguageTexts& texts() const;
  void updateButtonMap();
  void refreshNames();
  QString text(std::string_view id, std::string_view fallback) const;
  QString chooseFile(bool save);

  // mouse_page_show.cpp: the controls from the model.
  void applyPositions();
  void showAll();
  void showDevice();
  void showProfile();
  void showButtons();
  void showDpi();
  void showDpiTexts(int sliderValue);
  void showRate();
  void showFire(int value);
  void showLighting();
  void showLightingModes();
  void showDpiPopup();
  void markButton(int button, bool held);

  // mouse_page_input.cpp: the controls' notifications.
  bool handleClick(const QString& name);
  bool handleSelect(const QString& name, bool checked);
  bool handleSlider(const QString& name, int value, bool committed);
  // A popup that has closed may still wait for its deletion.
  bool popupOpen() const { return popup_ && popup_->isVisible(); }
  void openButtonPopup(int button);
  void openColourPopup(ColourTarget target);
  void colourChosen(std::int64_t mode, std::uint32_t colour);
  void stepDpiLevel(int function);

  template <class Control = QWidget>
  Control* find(const QString& name) const;

  DevicePageServices services_;
  const LayoutLoader* loader_ = nullptr;
  QPointer<QWidget> container_;
  QPointer<QWidget> root_;
  PageDevice device_;
  std::filesystem::path deviceFolder_;  // absolute
  std::unique_ptr<mouse::MouseSession> session_;
  FileChooser chooseFile_;
  std::optional<ColourTarget> colourTarget_;
  QPointer<QMenu> menu_;
  QPointer<QWidget> dpiPopup_;
  QPointer<Window> popup_;      // the button or colour popup that is open
  LightingModeLists ledModes_;  // "LEDEN": what each lighting mode shows
  // A profile switch was asked for and waits for its run.
  bool switchWaiting_ = false;
  int finishedRuns_ = 0;
  shell::PageNoticeState noticeState_;
  DeviceNoticeBar notice_;
  int updating_ = 0;
};

template <class Control>
Control* MousePage::find(const QString& name) const {
  return root_ ? root_->findChild<Control*>(name) : nullptr;
}

}  // namespace qel::ui
