#pragma once
// The close-confirmation popup (`CCloseWnd`, layout "CloseWnd.xml"): minimise to the
// notification area or exit, and "do not ask again". "OkButton" hands the choice to
// the main window (ClosePopupLogic) and closes with the result true; "CancelButton"
// and "btn_close" close with false.

#include <functional>

#include "app/close_popup.h"
#include "app/language_file.h"
#include "ui/toolkit/window.h"

class QEventLoop;

namespace qel::ui {

class CloseWindow : public Window {
 public:
  static constexpr const char* kLayoutName = "CloseWnd.xml";

  // closeOption and remind as stored in [CloseConfig].
  CloseWindow(int closeOption, int remind, WindowId mainWindow, QtMessageHub* hub, QWidget* parent = nullptr);
  ~CloseWindow() override;

  bool open(const LayoutLoader& loader, const LanguageTexts& texts, QString* error = nullptr);

  // Called once when the popup closes, with its result.
  void setOnFinished(std::function<void(bool)> onFinished) { onFinished_ = std::move(onFinished); }
  // Shows the popup application-modal and waits until it closes; returns its result.
  bool exec();
  bool finished() const { return finished_; }
  bool result() const { return result_; }

  const ClosePopupLogic& logic() const { return logic_; }
  void notify(const Notification& notification) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void finish(bool result);

  ClosePopupLogic logic_;
  WindowId mainWindow_;
  std::function<void(bool)> onFinished_;
  QEventLoop* loop_ = nullptr;  // the running exec()'s loop, on its stack
  bool finished_ = false;
  bool result_ = false;
  int updating_ = 0;
};

}  // namespace qel::ui
