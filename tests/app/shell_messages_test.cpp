// Every row of the main window's message table, delivered through the hub to a
// core with the virtual cable keyboard and mouse present.

#include <gtest/gtest.h>

#include "app/language_table.h"
#include "platform/ini_profile.h"
#include "shell_fixture.h"

namespace qel::shell::test {
namespace {

using Lines = std::vector<std::string>;

// Plugs the cable keyboard and the mouse with a set status before start(), so the first scan finds
// both and every poll row below has a reading to show. 0x50 and 0x3C are 80 and 60, the numbers
// the keyboard and mouse poll rows expect, and the third arguments come back as "kbStatusByte 7"
// and "mouseStatusByte 2".
class ShellMessages : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    cable_ = plug(kCable);
    cable_.memory->setStatus(1, 0x50, 7);
    mouse_ = plug(kMouse);
    mouse_.memory->setStatus(1, 0x3C, 2);
    start();
  }
  sim::MemoryBackend::Device cable_, mouse_;
};

// Each row pairs a message with the exact view lines it must cause, in order; an empty list means
// the message is handled without any call to the view.
TEST_F(ShellMessages, PassOnAndWindowRows) {
  struct Row {
    WindowMessage message;
    Lines expected;
  };
  const Row rows[] = {
      {{2025, 3, 4}, {"notify 0 popcolor_ok 3 4"}},
      {{2027, 0, 0}, {"notify 3 macsetclose 0 0"}},
      {{2035, 0, 0}, {"notify 3 macsetcancel 0 0"}},
      {{2028, 1, 9}, {"notify 0 PopSetValue 1 9"}},
      {{2029, 0, 0}, {"notify 3 RecordKeyUp 0 0"}},
      {{2031, 5, 2}, {"event 2031 5 2", "dpiPopup 5"}},  // the shipped settings have DpiPopEn=1
      {{2032, 313, 0}, {"event 2032 313 0"}},
      {{2034, 1, 1}, {"notify 0 WM_DeviceConfig 1 1"}},
      {{2037, 1, 0}, {"update 1"}},
      {{2037, 0, 0}, {"update 0"}},
      {text(2039, "xx"), {}},  // no such language
      {{2040, 307, 0}, {"event 2040 307 0"}},
      {{2041, 770, 2}, {"event 2041 770 2"}},
      {{2042, 0, 0}, {}},  // not started with "-silent"
      {{2043, 0, 2}, {"deviceProfile 2"}},
      {{2044, 3, 1}, {"button 3 1"}},
      {{2047, 1, 0}, {"notify 3 MacroUpdate 1 0"}},
      {{2053, 0, 1}, {"mouse 1 60 0", "mouseStatusByte 2"}},
      {{2053, 0, 0}, {"mouse 1 60 0"}},
      {{2056, 0, 0}, {"destroySetting"}},
      {{2057, 1, 0}, {"overlay 1"}},
      {{2057, 0, 0}, {"overlay 0"}},
      {{2058, 0, 0}, {"closeMessagePopup", "saveProfile", "hide"}},
      {{2059, 1, 50}, {"progress 1 50"}},
      {{2064, 0, 0}, {"connection res/Home/UsbConnect.png nocharge"}},
      {{2067, 0, 1}, {"battery 80 ok", "kbStatusByte 7"}},
      {{2067, 1, 0}, {"battery 80 ok", "connection res/Home/UsbConnect.png nocharge"}},
      {{2070, 2, 1}, {"notify 1 PopSelProfile 2 1"}},
      {{2071, 0, 0}, {"notify 1 UpdateProfileList 0 0"}},
      {{2072, 0, 0}, {"overlay 0", "releaseClosePopup"}},
  };
  for (const Row& row : rows) {
    // Tags any failure with the row's message id, since the loop alone would not say which row
    // broke.
    SCOPED_TRACE(row.message.id);
    // deliver() clears the view, posts through the hub, drains it and waits for the polls, so the
    // lines compared are this message's only.
    EXPECT_EQ(deliver(row.message), row.expected);
  }
}

TEST_F(ShellMessages, LanguageChangeIsStoredAndApplied) {
  const int english = languageIndexOfCode("lan_en");
  ASSERT_GE(english, 0);
  // Set to 1 first so the test can see that a language picked through the message clears it.
  settings().setLanguageFromDesktop(1);
  // A code found in the table is answered with its index; the row for "xx" above shows an unknown
  // code gives no line.
  EXPECT_EQ(deliver(text(2039, "lan_en")), (Lines{"language " + std::to_string(english)}));
  EXPECT_EQ(core_->language(), english);
  EXPECT_EQ(core_->pendingLanguage(), english);
  // settings() builds a new AppSettings over the copied file each call, so these checks read what
  // was stored, not the core's copy.
  EXPECT_EQ(settings().language(), english);
  EXPECT_EQ(settings().languageFromDesktop(), 0);  // picked: the desktop's no longer counts
}

TEST_F(ShellMessages, DpiPopupOnlyWhenEnabled) {
  // Written after start(): the shorter line list shows the core reads this key when the message
  // comes in.
  ini::writeString(settingsFile_, "Set", "DpiPopEn", "0");
  EXPECT_EQ(deliver({2031, 5, 2}), (Lines{"event 2031 5 2"}));
}

TEST_F(ShellMessages, TrayIconAndMenu) {
  // The lParam alone picks the tray action here: 517 yields the menu, 515 restores after the
  // connection line, 513 does nothing.
  EXPECT_EQ(onUi([&] { core_->handleMessage({1025, 0, 517}); }), (Lines{"trayMenu"}));
  EXPECT_EQ(onUi([&] {
              core_->handleMessage({1025, 0, 515});
            }),
            (Lines{"connection res/Home/UsbConnect.png nocharge", "restore"}));
  EXPECT_EQ(onUi([&] { core_->handleMessage({1025, 0, 513}); }), Lines{});
  EXPECT_EQ(onUi([&] { core_->handleMessage(text(1027, "show")); }), (Lines{"show"}));
  EXPECT_EQ(onUi([&] { core_->handleMessage(text(1027, "lighting")); }), (Lines{"notify 0 MyMenuClick 0 0 KBDevice"}));
  // Once the mouse's card is open, the same lighting item names the mouse instead of the keyboard.
  onUi([&] { core_->clickDevice(2); });  // the mouse
  EXPECT_EQ(onUi([&] { core_->handleMessage(text(1027, "lighting")); }),
            (Lines{"notify 0 MyMenuClick 0 0 MouseDevice"}));
  EXPECT_EQ(onUi([&] { core_->handleMessage(text(1027, "exit")); }),
            (Lines{"saveProfile", "removeTray", "unloadFonts", "quit"}));
}

TEST_F(ShellMessages, KeyboardTimerStopsOnRequestAndOnLightingReport) {
  ASSERT_TRUE(hub_.timerActive(timer::kKeyboardStatus));
  // The stop request is passed on to the keyboard page and also stops the keyboard's status timer.
  EXPECT_EQ(deliver({2054, 0, 0}), (Lines{"notify 1 StopPoll 0 0"}));
  EXPECT_FALSE(hub_.timerActive(timer::kKeyboardStatus));
  core_->keyboardApplyFinished();
  EXPECT_TRUE(hub_.timerActive(timer::kKeyboardStatus));
  // A lighting report stops the timer again after the apply's end restarted it.
  EXPECT_EQ(deliver({2043, 1, 0}), (Lines{"lightingChanged"}));
  EXPECT_FALSE(hub_.timerActive(timer::kKeyboardStatus));
}

TEST_F(ShellMessages, ApplyRequestsRunOneAtATimePerDevice) {
  // The view then reports that each apply's worker started, so the device stays busy until its
  // Finished call.
  view_.applyStarts = true;
  EXPECT_EQ(deliver({2068, 4, 1}), (Lines{"kbApply 4 1"}));
  EXPECT_TRUE(core_->keyboardBusy());
  EXPECT_FALSE(hub_.timerActive(timer::kKeyboardStatus));
  // While the keyboard applies, a second request and its poll are dropped without any view line,
  // and the first request is kept.
  EXPECT_EQ(deliver({2068, 9, 1}), Lines{});                    // busy: dropped
  EXPECT_EQ(deliver({2067, 0, 0}), Lines{});                    // the poll too
  // Busy state is per device: the mouse apply goes through and stops only the mouse timer.
  EXPECT_EQ(deliver({2051, 3, 0}), (Lines{"mouseApply 3 0"}));  // the mouse is not busy
  EXPECT_FALSE(hub_.timerActive(timer::kMouseStatus));
  // An edit during the mouse's write reaches the page, whose session keeps it for the write's end.
  EXPECT_EQ(deliver({2051, 4, 0}), (Lines{"mouseApply 4 0"}));
  EXPECT_TRUE(core_->mouseBusy());
  core_->keyboardApplyFinished();
  core_->mouseApplyFinished();
  EXPECT_TRUE(hub_.timerActive(timer::kKeyboardStatus));
  EXPECT_TRUE(hub_.timerActive(timer::kMouseStatus));
  // The request stored is the first {4, 1}; the dropped {9, 1} never replaced it.
  EXPECT_EQ(core_->keyboardApplyRequest(), (std::pair<std::int64_t, std::int64_t>{4, 1}));

  view_.applyStarts = false;  // no worker could start: nothing stays busy
  // The sleep value is kept and an apply is asked; since no worker started, the keyboard is not
  // left busy.
  EXPECT_EQ(deliver({2069, 30, 0}), (Lines{"kbApply 2 0"}));
  EXPECT_EQ(core_->keyboardSleepValue(), 30);
  EXPECT_FALSE(core_->keyboardBusy());
}

TEST_F(ShellMessages, MouseOptionsAreKeptAndAskForAMouseApply) {
  struct Row {
    WindowMessage message;
  };
  // Each mouse option message stores its value and flag and asks the mouse page for the same
  // apply, "mouseApply 2 0".
  EXPECT_EQ(deliver({2060, 1, 0}), (Lines{"mouseApply 2 0"}));
  EXPECT_EQ(deliver({2061, 15, 0}), (Lines{"mouseApply 2 0"}));
  EXPECT_EQ(deliver({2062, 1, 0}), (Lines{"mouseApply 2 0"}));
  EXPECT_EQ(deliver({2063, 1, 0}), (Lines{"mouseApply 2 0"}));
  EXPECT_EQ(deliver({2066, 45, 0}), (Lines{"mouseApply 2 0"}));
  const auto changes = core_->mouseOptionChanges();
  EXPECT_TRUE(changes.powerSaving && changes.sleepTime && changes.straightLineRipple && changes.liftOff &&
              changes.powerDown);
  EXPECT_EQ(changes.sleepTimeValue, 15);
  EXPECT_EQ(changes.straightLineValue, 1);
  EXPECT_EQ(changes.rippleValue, 0);
  EXPECT_EQ(changes.powerDownValue, 45);
}

TEST_F(ShellMessages, CloseSettingsRules) {
  struct Row {
    std::int64_t w, l;
    int option, remind;
  };
  // Shipped: CloseOption=0, Remind=1.
  const Row rows[] = {
      {1, -1, 1, 1},   // lParam -1: the option
      {-1, 0, 1, 0},   // wParam -1: remind
      {0, 1, 1, 0},    // neither: nothing
      {1, 0, 1, 0},    // neither: nothing
      {5, -1, 1, 0},   // not an option: refused
      {-1, -1, 1, 0},  // -1 is no option either
      {-1, 7, 1, 0},   // nor a remind value
      {0, -1, 0, 0},  {-1, 1, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.w << ", " << row.l);
    // The close settings message never calls the view, whatever it changes.
    EXPECT_EQ(deliver({2073, row.w, row.l}), Lines{});
    EXPECT_EQ(core_->closeOption(), row.option);
    EXPECT_EQ(core_->remind(), row.remind);
    EXPECT_EQ(settings().closeOption(), row.option);
    EXPECT_EQ(settings().remind(), row.remind);
  }
}

TEST_F(ShellMessages, CloseActionAndCloseButton) {
  // Remind set: the close popup asks.
  EXPECT_EQ(onUi([&] { core_->closeClicked(); }), (Lines{"closeOpenPopup", "closeDialog 0 1"}));
  EXPECT_EQ(deliver({2074, 0, 0}), (Lines{"saveProfile", "toTray"}));
  // Clearing remind makes the click act at once, still to the tray while the option is 0.
  deliver({2073, -1, 0});
  EXPECT_EQ(onUi([&] { core_->closeClicked(); }), (Lines{"closeOpenPopup", "saveProfile", "toTray"}));
  // Option 1 turns the same click and the close action message into a full quit.
  deliver({2073, 1, -1});
  EXPECT_EQ(onUi([&] { core_->closeClicked(); }),
            (Lines{"closeOpenPopup", "saveProfile", "removeTray", "unloadFonts", "quit"}));
  EXPECT_EQ(deliver({2074, 0, 0}), (Lines{"saveProfile", "removeTray", "unloadFonts", "quit"}));
  // While the keyboard page applies, the close button does nothing.
  view_.applyStarts = true;
  deliver({2068, 4, 0});
  EXPECT_EQ(onUi([&] { core_->closeClicked(); }), Lines{});
}

TEST_F(ShellMessages, UnknownMessageChangesNothing) {
  // An id with no row returns 0 from handleMessage and posting an id the hub does not take reports
  // false.
  EXPECT_EQ(onUi([&] { EXPECT_EQ(core_->handleMessage({2026, 1, 1}), 0); }), Lines{});
  EXPECT_FALSE(hub_.post(LoopHub::kWindow, {3000, 0, 0, {}}));
}

TEST_F(ShellMessages, SkinSwitchTogglesBetweenTheTwoFolders) {
  ASSERT_EQ(core_->resourceFolder(), "./res/res_default");
  // The keyboard's page is opened again behind the page shown, and the new status card filled.
  const Lines after{"page 0 2 /KeyboardDock/ behind", "battery 80 ok", "connection res/Home/UsbConnect.png nocharge"};
  // Builds a switch's expected lines: the skin line first, then the same page and card lines for
  // either skin.
  const auto with = [&after](const char* skin) {
    Lines lines{skin};
    lines.insert(lines.end(), after.begin(), after.end());
    return lines;
  };
  EXPECT_EQ(onUi([&] { core_->switchSkin(); }), with("skin res/res_black 2"));
  EXPECT_EQ(settings().resPath(), "res/res_black");
  EXPECT_EQ(core_->resourceFolder(), "./res/res_black");
  EXPECT_EQ(onUi([&] { core_->switchSkin(); }), with("skin res/res_default 2"));
  EXPECT_EQ(settings().resPath(), "res/res_default");
}

// A skin whose layout cannot be loaded is neither shown nor stored for the next start,
// and the user is told.
TEST_F(ShellMessages, ASkinThatCannotBeLoadedIsNotKept) {
  // The view then fails the layout load; the skin is still asked for, then the failure text is
  // shown.
  view_.skinLoads = false;
  EXPECT_EQ(onUi([&] { core_->switchSkin(); }),
            (Lines{"skin res/res_black 2", std::string("message ") + kSkinFailedTextId}));
  EXPECT_EQ(settings().resPath(), "res/res_default");
  EXPECT_EQ(core_->resourceFolder(), "./res/res_default");
  // The next click tries the same skin again.
  view_.skinLoads = true;
  // Only the first line is checked; the full list after a switch is covered by the toggle test
  // above.
  EXPECT_EQ(onUi([&] { core_->switchSkin(); }).front(), "skin res/res_black 2");
  EXPECT_EQ(settings().resPath(), "res/res_black");
}

}  // namespace
}  // namespace qel::shell::test
