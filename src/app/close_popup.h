#pragma once
// The close-confirmation popup (`CCloseWnd`, layout "CloseWnd"): minimise to the
// notification area or exit, and whether to ask again. The value it hands back is
// "Remind" of [CloseConfig] (1: ask on every close), so the box "NotRemindAgain" is
// ticked exactly when that value is 0.

#include "messaging/message_hub.h"

namespace qel {

class ClosePopupLogic {
 public:
  // closeOption: 0 minimise, 1 exit (anything else reads as minimise); remind as stored.
  ClosePopupLogic(int closeOption, int remind);

  int option() const { return option_; }
  int remind() const { return remind_; }
  bool notRemindAgainTicked() const { return remind_ == 0; }

  void chooseOption(int option);  // "Minimize" 0, "Exit" 1
  void setNotRemindAgain(bool ticked);

  // "OkButton": 2073 (option, -1), 2073 (-1, remind), then 2074 (0, 0). The last is
  // queued: on it the main window may exit or hide, after the popup has closed.
  void confirm(MessageHub& hub, WindowId mainWindow) const;

 private:
  int option_ = 0;
  int remind_ = 1;
};

}  // namespace qel
