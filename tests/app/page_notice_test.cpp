/*
 * Checks how apply results become page notices and how PageNoticeState chooses and rewords the one
 * it shows. mouseWriteNotice gives no notice for a full or unchanged run and a WriteFailed notice
 * with retry when the device was lost. The state keeps the write notice beside the device's
 * presence, shows DeviceAbsent ahead of it, and retranslate rebuilds the text in a new language
 * from the kept figures.
 */
#include "app/page_notice.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace qel::shell {
namespace {

// With no language file the English texts are used, which is enough to see the reason.
TEST(PageNotice, AMouseRunThatFailedShowsWhy) {
  const LanguageTexts none;
  struct Case {
    device::ApplyOutcome outcome;
    int sent;
    int failed;
    const char* reason;  // nullptr: no notice
  };
  // The reason depends on the counts: 3 failed of 40 sent is quoted as "3 of 40", while nothing
  // sent gives the unreachable wording instead.
  const Case cases[] = {
      {device::ApplyOutcome::FullWrite, 40, 0, nullptr},
      {device::ApplyOutcome::Unchanged, 0, 0, nullptr},
      {device::ApplyOutcome::DeviceLost, 40, 3, "3 of 40"},
      // Lost before the first command went out: nothing counted as failed, still not written.
      {device::ApplyOutcome::DeviceLost, 0, 0, "could not be reached"},
  };
  for (const auto& c : cases) {
    mouse::MouseApplyResult result;
    result.outcome = c.outcome;
    result.commandsSent = c.sent;
    result.commandsFailed = c.failed;
    const auto notice = mouseWriteNotice(result, none);
    if (!c.reason) {
      EXPECT_FALSE(notice) << c.sent << " " << c.failed;
      continue;
    }
    ASSERT_TRUE(notice) << c.reason;
    EXPECT_EQ(notice->kind, PageNoticeKind::WriteFailed);
    EXPECT_TRUE(notice->retry);
    EXPECT_NE(notice->text.find(c.reason), std::string::npos) << notice->text;
  }
}

TEST(PageNotice, AnAbsentDeviceComesFirstAndAGoodRunClearsAFailure) {
  const LanguageTexts none;
  PageNoticeState state;
  keyboard::ApplyResult lost;
  lost.outcome = keyboard::ApplyOutcome::DeviceLost;
  state.setWriteResult(keyboardWriteNotice(lost, none));
  ASSERT_TRUE(state.shown());
  EXPECT_EQ(state.shown()->kind, PageNoticeKind::WriteFailed);

  // Absence takes precedence over the write failure, which is kept rather than dropped and shows
  // again once the device is present.
  state.setPresent(false, none);
  EXPECT_EQ(state.shown()->kind, PageNoticeKind::DeviceAbsent);
  state.setPresent(true, none);
  EXPECT_EQ(state.shown()->kind, PageNoticeKind::WriteFailed);

  keyboard::ApplyResult written;
  written.outcome = keyboard::ApplyOutcome::FullWrite;
  // A FullWrite gives no notice, and setting that empty result clears the earlier failure.
  state.setWriteResult(keyboardWriteNotice(written, none));
  EXPECT_FALSE(state.shown());
}

// The band keeps what its text is made of: a change of language words it anew, the
// failure's figures included.
TEST(PageNotice, ALanguageChangeRewordsTheNotices) {
  // Loads the shipped English (1) and German (4) files from the source tree.
  const LanguageTexts english = LanguageTexts::load(test::sourceDir(), 1);
  const LanguageTexts german = LanguageTexts::load(test::sourceDir(), 4);
  ASSERT_TRUE(german.hasOwnFile());
  mouse::MouseApplyResult refused;
  refused.outcome = device::ApplyOutcome::DeviceLost;
  refused.commandsSent = 40;
  refused.commandsFailed = 3;

  PageNoticeState state;
  state.setWriteResult(mouseWriteNotice(refused, english));
  // The German text carries the same 3 and 40 the English notice was built from.
  state.retranslate(german);
  ASSERT_TRUE(state.shown());
  EXPECT_EQ(state.shown()->text,
            "Ihre letzten Änderungen konnten nicht auf das Gerät geschrieben werden und sind noch nicht darauf. "
            "Grund: das Gerät hat 3 von 40 Befehlen nicht angenommen");
  EXPECT_TRUE(state.shown()->retry);

  // The absent notice set in English is reworded to German's DeviceAbsent text; once the device is
  // back, the earlier failure is still there and rewords to English with its figures.
  state.setPresent(false, english);
  state.retranslate(german);
  EXPECT_EQ(state.shown()->text, german.text("DeviceAbsent"));
  state.setPresent(true, german);
  state.retranslate(english);
  EXPECT_EQ(state.shown()->text,
            "Your last changes could not be written to the device and are not on it yet. Reason: the device did not "
            "accept 3 of 40 commands");
}

}  // namespace
}  // namespace qel::shell
