#pragma once
// How an apply run tells the main window what it is doing: message 2059 (busy
// indicator and progress, and the end of the run) and the keyboard's status timer.
// Messages go to the main window only; the run never touches a window.

#include "messaging/message_hub.h"

namespace qel::keyboard {

class ApplyReporter {
 public:
  ApplyReporter() = default;  // reports nowhere (tools)
  ApplyReporter(MessageHub& hub, WindowId mainWindow) : hub_(&hub), window_(mainWindow) {}

  void showBusy(bool overlay) const { post(msg::progress::kShow, overlay ? 1 : 0); }
  void hideBusy() const { post(msg::progress::kHide, 0); }
  void progress(int percent) const { post(msg::progress::kValue, percent); }
  void finished() const { post(msg::progress::kFinished, 0); }
  void restartStatusTimer() const {
    if (hub_) hub_->startTimer(window_, timer::kKeyboardStatus, timer::kStatusInterval);
  }

 private:
  void post(int wParam, int lParam) const {
    if (hub_) hub_->post(window_, {msg::kApplyProgress, wParam, lParam, {}});
  }

  MessageHub* hub_ = nullptr;  // not owned; outlives the worker
  WindowId window_ = kNoWindow;
};

}  // namespace qel::keyboard
