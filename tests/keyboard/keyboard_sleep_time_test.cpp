/*
 * Checks that sleep minutes are clamped to 1..60, whether given as numbers or as text. It also
 * checks that changeSleepTime writes the clamped value to Set/SleepTime every time, but posts
 * kSleepTimeMessage to the hub only for a settled change that could be written.
 */
#include <gtest/gtest.h>

#include "keyboard/sleep_time.h"
#include "keyboard_fixture.h"
#include "platform/ini_profile.h"

namespace qel::keyboard {
namespace {

TEST(KeyboardSleepTime, MinutesStayWithinOneAndSixty) {
  // Zero and negative values rise to 1, values above 60 fall to 60, and values inside the range
  // pass unchanged.
  for (const auto& [in, out] :
       {std::pair{0, 1}, std::pair{-5, 1}, std::pair{1, 1}, std::pair{60, 60}, std::pair{61, 60}, std::pair{25, 25}}) {
    EXPECT_EQ(clampSleepMinutes(in), out) << in;
  }
  // Leading spaces and trailing text are ignored; text with no number gives the lowest value, 1.
  EXPECT_EQ(sleepMinutesFromText("  45min"), 45);
  EXPECT_EQ(sleepMinutesFromText("abc"), 1);
  EXPECT_EQ(sleepMinutesFromText("999"), 60);
}

TEST(KeyboardSleepTime, SettledChangesTellTheMainWindow) {
  test::KeyboardFolder folder;
  test::RecordingHub hub;
  // A drag to 75 is clamped to 60 and saved, but while dragging nothing is posted.
  EXPECT_EQ(changeSleepTime(folder.settings(), 75, SleepChange::Dragging, &hub, 4), 60);
  EXPECT_EQ(ini::readString(folder.settings(), "Set", "SleepTime"), "60");
  EXPECT_TRUE(hub.messages().empty());

  EXPECT_EQ(changeSleepTime(folder.settings(), 12, SleepChange::Settled, &hub, 4), 12);
  EXPECT_EQ(ini::readString(folder.settings(), "Set", "SleepTime"), "12");
  const auto messages = hub.messages(kSleepTimeMessage);
  ASSERT_EQ(messages.size(), 1u);
  // wParam carries the clamped minutes.
  EXPECT_EQ(messages[0].wParam, 12);

  // A settings file in a folder that does not exist cannot be written: nothing is sent.
  EXPECT_FALSE(changeSleepTime(folder.path("missing/Set.ini"), 5, SleepChange::Settled, &hub, 4));
  // The failed write posted nothing, so the count is still the one from the settled change.
  EXPECT_EQ(hub.messages(kSleepTimeMessage).size(), 1u);
}

}  // namespace
}  // namespace qel::keyboard
