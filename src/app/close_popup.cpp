/*
 * Holds the close popup's two choices, each kept at 0 or 1, and on confirm hands both to the main
 * window before queuing the close action.
 */
#include "app/close_popup.h"

#include "app/settings_window_logic.h"
#include "messaging/messages.h"

namespace qel {

// Any option other than 1 reads as minimise and any nonzero remind as 1, so closeOption 7 gives 0.
ClosePopupLogic::ClosePopupLogic(int closeOption, int remind)
    : option_(closeOption == 1 ? 1 : 0), remind_(remind != 0 ? 1 : 0) {}

void ClosePopupLogic::chooseOption(int option) { option_ = option == 1 ? 1 : 0; }

void ClosePopupLogic::setNotRemindAgain(bool ticked) { remind_ = ticked ? 0 : 1; }

void ClosePopupLogic::confirm(MessageHub& hub, WindowId mainWindow) const {
  hub.send(mainWindow, {msg::kCloseSettings, option_, -1, {}});
  hub.send(mainWindow, {msg::kCloseSettings, -1, remind_, {}});
  hub.post(mainWindow, {msg::kCloseAction, 0, 0, {}});
}

}  // namespace qel
