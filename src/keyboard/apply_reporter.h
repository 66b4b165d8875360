#pragma once
// How an apply run tells the main window what it is doing: message 2059 (busy
// indicator and progress, and the end of the run) and the keyboard's status timer.
// Messages go to the main window only; the run never touches a window.

#include <chrono>

#include "app/message_hub.h"

namespace qel::keyboard {

inline constexpr int kApplyProgressMessage = 2059;
// wParam of 2059.
inline constexpr int kProgressHide = 0;
inline constexpr int kProgressShow = 1;      // lParam 1: with the overlay
inline constexpr int kProgressValue = 2;     // lParam: percent of the full send
inline constexpr int kProgressFinished = 3;  // the run ended; its result can be taken

inline constexpr int kKeyboardStatusTimer = 3;
inline constexpr std::chrono::milliseconds kStatusTimerInterval{20000};

class ApplyReporter {
 public:
  ApplyReporter() = default;  // reports nowhere (tools)
  ApplyReporter(MessageHub& hub, WindowId mainWindow) : hub_(&hub), window_(mainWindow) {}

  void showBusy(bool overlay) const { post(kProgressShow, overlay ? 1 : 0); }
  void hideBusy() const { post(kProgressHide, 0); }
  void progress(int percent) const { post(kProgressValue, percent); }
  void finished() const { post(kProgressFinished, 0); }
  void restartStatusTimer() const {
    if (hub_) hub_->startTimer(window_, kKeyboardStatusTimer, kStatusTimerInterval);
  }

 private:
  void post(int wParam, int lParam) const {
    if (hub_) hub_->post(window_, {kApplyProgressMessage, wParam, lParam, {}});
  }

  MessageHub* hub_ = nullptr;  // not owned; outlives the worker
  WindowId window_ = kNoWindow;
};

}  // namespace qel::keyboard
