/*
 * Keeps the close option and the remind flag, read from the settings by load() and written back by
 * closeSettings(), and acts on them when close is clicked or the popup answers. closeClicked()
 * asks while remind is nonzero, else exits or hides; closeAction() follows only the option. Hiding
 * always saves the keyboard profile first.
 */
#include "app/shell_close.h"

#include <string>

#include "platform/debug_log.h"

namespace qel::shell {
namespace {

constexpr int kCloseToNotificationArea = 0;
constexpr int kCloseExits = 1;
constexpr std::int64_t kUnchanged = -1;  // the other half of a msg::kCloseSettings

bool isFlag(std::int64_t value) { return value == 0 || value == 1; }

}  // namespace

CloseBehaviour::CloseBehaviour(AppSettings& settings, const StatusPolls& polls, ShellView& view)
    : settings_(settings), polls_(polls), view_(view) {}

void CloseBehaviour::load() {
  closeOption_ = settings_.closeOption();
  remind_ = settings_.remind();
}

void CloseBehaviour::closeClicked() {
  // A write must not be cut short; a status poll, which may wait long for a silent
  // device, may.
  if (polls_.keyboardWriting()) return;
  view_.closeOpenPopup();
  // Any nonzero remind value shows the dialog, whatever the option.
  if (remind_ != 0) {
    view_.showCloseDialog(closeOption_, remind_);
  } else if (closeOption_ == kCloseExits) {
    exitRoutine();
  } else {
    view_.saveKeyboardProfile();
    hideToNotificationArea();
  }
}

void CloseBehaviour::closeSettings(std::int64_t wParam, std::int64_t lParam) {
  // A message with neither half -1 changes nothing; one with both halves -1 is refused as a bad
  // option.
  if (lParam == kUnchanged) {
    if (!isFlag(wParam)) {
      debugLog("close settings: option " + std::to_string(wParam) + " is neither 0 nor 1");
      return;
    }
    closeOption_ = static_cast<int>(wParam);
    // Member and setting change together, so a later load() reads the same value.
    settings_.setCloseOption(closeOption_);
  } else if (wParam == kUnchanged) {
    if (!isFlag(lParam)) {
      debugLog("close settings: remind " + std::to_string(lParam) + " is neither 0 nor 1");
      return;
    }
    remind_ = static_cast<int>(lParam);
    settings_.setRemind(remind_);
  }
}

void CloseBehaviour::closeAction() {
  // Only option 0 hides here; any other value exits, while closeClicked() exits only for 1.
  if (closeOption_ == kCloseToNotificationArea) {
    view_.saveKeyboardProfile();
    hideToNotificationArea();
  } else {
    exitRoutine();
  }
}

void CloseBehaviour::hideToNotificationArea() { view_.hideToNotificationArea(); }

void CloseBehaviour::exitRoutine() {
  view_.saveKeyboardProfile();
  view_.removeTrayIcon();
  view_.unloadFonts();
  view_.quit();
}

}  // namespace qel::shell
