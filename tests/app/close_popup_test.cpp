#include "app/close_popup.h"

#include <gtest/gtest.h>

#include "app/settings_window_recording_hub.h"

namespace qel {
namespace {

using test::SentMessage;

// The value handed back is "Remind" (1 asks again), whatever the box's wording.
TEST(ClosePopup, ConfirmSendsOptionThenRemindThenAct) {
  struct Case {
    int storedOption, storedRemind;
    bool tickedAtOpen;
    int chosen;
    std::optional<bool> tick;  // the box clicked into this state
    int sentRemind;
  };
  const Case cases[] = {
      {0, 1, false, 1, true, 0},  // ask again until told not to
      {1, 0, true, 0, false, 1},  // ticked at open, unticked: ask again
      {7, 1, false, 0, std::nullopt, 1},
  };
  for (const auto& c : cases) {
    ClosePopupLogic popup(c.storedOption, c.storedRemind);
    EXPECT_EQ(popup.notRemindAgainTicked(), c.tickedAtOpen);
    EXPECT_EQ(popup.option(), c.storedOption == 1 ? 1 : 0);
    popup.chooseOption(c.chosen);
    if (c.tick) popup.setNotRemindAgain(*c.tick);
    test::RecordingHub hub;
    popup.confirm(hub, 3);
    EXPECT_EQ(hub.take(),
              (std::vector<SentMessage>{{2073, c.chosen, -1}, {2073, -1, c.sentRemind}, {2074, 0, 0, true}}));
  }
}

}  // namespace
}  // namespace qel
