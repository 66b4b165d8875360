#pragma once
// What closing the main window does: the close option (0 to the notification area,
// 1 exit) and whether to ask first ("remind"), both kept in the settings; the close
// popup's answers; hiding to the notification area; and the exit routine.

#include <cstdint>

#include "app/settings.h"
#include "app/shell_status_polls.h"
#include "app/shell_view.h"

namespace qel::shell {

class CloseBehaviour {
 public:
  CloseBehaviour(AppSettings& settings, const StatusPolls& polls, ShellView& view);

  // "windowinit": the option and the reminder as the settings have them.
  void load();
  // "btn_close": nothing while the keyboard is written; else asks, exits or hides.
  void closeClicked();
  // msg::kCloseSettings: (option, -1) or (-1, remind); values other than 0 and 1 are refused.
  void closeSettings(std::int64_t wParam, std::int64_t lParam);
  // msg::kCloseAction: what the option says.
  void closeAction();
  void exitRoutine();

  int closeOption() const { return closeOption_; }
  int remind() const { return remind_; }

 private:
  void hideToNotificationArea();

  AppSettings& settings_;
  const StatusPolls& polls_;
  ShellView& view_;
  int closeOption_ = 0;
  int remind_ = 0;
};

}  // namespace qel::shell
