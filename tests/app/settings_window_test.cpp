/*
 * Checks SettingsWindowLogic and SleepTimePopupLogic through a fixture. The fixture writes
 * kSettings to res/Set.ini, points the logic at a RecordingHub and main window kMain, gives it a
 * temporary autostart folder and an executable path, and swaps in callbacks for the busy-mouse
 * test and for opening addresses. Each action writes to the settings file and may send a numbered
 * message to kMain. Tests read the file back with ini::readString and compare the hub's record.
 */
#include <gtest/gtest.h>

#include "app/settings_window_logic.h"
#include "app/settings_window_recording_hub.h"
#include "app/settings_window_sleep_popup.h"
#include "app/settings_window_values.h"
#include "platform/debug_log.h"
#include "platform/ini_profile.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

using test::SentMessage;

constexpr WindowId kMain = 7;

const char* const kSettings =
    "[Set]\nAutomaticallyOpenEn=1\nAutomaticallyHideEn=1\nSoftName=QelConfig\nLanguage=4\nSleepTime=75\nPDTime=30\n"
    "LODHeight=1\nlink_website=https://www.example.test/\nlink_empty=\nlink_file=file:///etc/passwd\n"
    "link_script=javascript:alert(1)\n[CloseConfig]\nCloseOption=1\nRemind=0\n";

class SettingsWindow : public testing::Test {
 protected:
  SettingsWindow() {
    // Only the settings are set in the constructor. Hub, window, autostart and callbacks are
    // assigned afterwards, and the whole context is moved into the logic.
    SettingsWindowLogic::Context context{AppSettings(dir.write("res/Set.ini", kSettings))};
    context.hub = &hub;
    context.mainWindow = kMain;
    context.autostart = {dir / "autostart", "/opt/qel/qel-config"};
    context.mouseBusy = [this] { return mouseBusy; };
    context.openAddress = [this](const std::string& address) {
      opened.push_back(address);
      return true;
    };
    logic = std::make_unique<SettingsWindowLogic>(std::move(context));
  }
  std::string stored(std::string_view key) const { return ini::readString(dir / "res/Set.ini", "Set", key); }
  std::string entry() const { return dir.read("autostart/QelConfig.desktop"); }

  test::TempDir dir;
  test::RecordingHub hub;
  bool mouseBusy = false;
  std::vector<std::string> opened;
  std::unique_ptr<SettingsWindowLogic> logic;
};

TEST_F(SettingsWindow, ReadsItsStateClampingTheSleepTime) {
  const auto state = logic->readState();
  EXPECT_TRUE(state.autostart);
  EXPECT_TRUE(state.startHidden);
  EXPECT_EQ(state.language, 4);
  // SleepTime 75 in the file is read back as 60, the upper clamp.
  EXPECT_EQ(state.sleepTime, 60);
  EXPECT_EQ(state.powerDownTime, 30);
  EXPECT_EQ(state.liftOff, 1);
  EXPECT_EQ(state.closeOption, 1);
  EXPECT_EQ(state.remind, 0);
}

// setAutostart returns the resulting start-hidden state. Switching autostart off also clears
// AutomaticallyHideEn and deletes the entry. Turning it back on keeps start hidden off, so Exec
// has no "-silent" until setStartHidden(true) adds it again. None of this sends a message.
TEST_F(SettingsWindow, AutostartOffTakesStartHiddenWithItAndRemovesTheEntry) {
  ASSERT_TRUE(logic->setAutostart(true));
  EXPECT_NE(entry().find("Exec=\"/opt/qel/qel-config\" -silent\n"), std::string::npos);

  EXPECT_FALSE(logic->setAutostart(false));
  EXPECT_EQ(stored("AutomaticallyOpenEn"), "0");
  EXPECT_EQ(stored("AutomaticallyHideEn"), "0");
  EXPECT_FALSE(std::filesystem::exists(dir / "autostart/QelConfig.desktop"));

  EXPECT_FALSE(logic->setAutostart(true)) << "start hidden stays off when autostart comes back";
  EXPECT_NE(entry().find("Exec=\"/opt/qel/qel-config\"\n"), std::string::npos);
  logic->setStartHidden(true);
  EXPECT_EQ(stored("AutomaticallyHideEn"), "1");
  EXPECT_NE(entry().find("Exec=\"/opt/qel/qel-config\" -silent\n"), std::string::npos);
  EXPECT_TRUE(hub.messages.empty());
}

TEST_F(SettingsWindow, OptionsAreWrittenAndAnnounced) {
  logic->setDpiPopup(false);
  logic->setOverallLight(true);
  logic->setPowerSaving(true);
  logic->setStraightLineAndRipple(true, false);
  EXPECT_EQ(stored("DpiPopEn"), "0");
  EXPECT_EQ(stored("OverallLightControlEn"), "1");
  EXPECT_EQ(stored("SavePowerSelect"), "1");
  EXPECT_EQ(stored("StraightLineCorrectEn"), "1");
  EXPECT_EQ(stored("RippleCtrlEn"), "0");
  // Only the overall-light (2060) and power-saving (2062) switches are announced, each with wParam
  // 1. The DPI popup and straight-line/ripple settings are written without a message.
  EXPECT_EQ(hub.take(), (std::vector<SentMessage>{{2060, 1, 0}, {2062, 1, 0}}));
  EXPECT_EQ(hub.targets.front(), kMain);
}

TEST_F(SettingsWindow, OnlyTheFirstTwoLiftOffOptionsCount) {
  EXPECT_EQ(logic->chooseLiftOff(0), 0);
  // Index 2 is refused and the previous index 0 is kept, yet a 2063 message still goes out
  // carrying that kept value.
  EXPECT_EQ(logic->chooseLiftOff(2), 0) << "a third option keeps the index";
  EXPECT_EQ(stored("LODHeight"), "0");
  EXPECT_EQ(logic->chooseLiftOff(1), 1);
  EXPECT_EQ(hub.take(), (std::vector<SentMessage>{{2063, 0, 0}, {2063, 0, 0}, {2063, 1, 0}}));
}

TEST_F(SettingsWindow, TimesAreClampedWrittenAndSentUnlessTheMouseIsBusy) {
  struct Case {
    std::string_view editText;
    int sleep;
  };
  // editNumber plus clamping to 1..60: "0", "abc", "-4" and "" become 1, "75" becomes 60 and "
  // 25min" gives 25. Each commit writes the value and sends 2061 with it.
  for (const Case c : {Case{"0", 1}, {"75", 60}, {"abc", 1}, {" 25min", 25}, {"-4", 1}, {"", 1}}) {
    EXPECT_EQ(logic->commitSleepTime(editNumber(c.editText)), c.sleep) << c.editText;
    EXPECT_EQ(stored("SleepTime"), std::to_string(c.sleep));
    EXPECT_EQ(hub.take(), (std::vector<SentMessage>{{2061, c.sleep, 0}}));
  }
  // The power-down time is clamped to the passed range: 500 becomes 120, and unparsable "x"
  // becomes the minimum 5. Each result is sent as 2066.
  EXPECT_EQ(logic->commitPowerDownTime(500, 5, 120), 120);
  EXPECT_EQ(logic->commitPowerDownTime(editNumber("x"), 5, 120), 5);
  EXPECT_EQ(stored("PDTime"), "5");
  EXPECT_EQ(hub.take(), (std::vector<SentMessage>{{2066, 120, 0}, {2066, 5, 0}}));

  // While the mouse callback reports busy, values are still clamped and stored but nothing is
  // sent.
  mouseBusy = true;
  EXPECT_EQ(logic->commitSleepTime(12), 12);
  EXPECT_EQ(logic->commitPowerDownTime(40, 5, 120), 40);
  EXPECT_EQ(stored("SleepTime"), "12");
  EXPECT_EQ(stored("PDTime"), "40");
  EXPECT_TRUE(hub.take().empty());
}

TEST_F(SettingsWindow, LanguageUpdateCloseAndCloseBehaviourMessages) {
  EXPECT_TRUE(logic->chooseLanguage("lan_de"));
  EXPECT_FALSE(logic->chooseLanguage("lan_xx"));
  logic->chooseCloseOption(0);
  logic->chooseCloseOption(1);
  logic->setRemindAgainBox(false);
  logic->setRemindAgainBox(true);
  logic->requestUpdate();
  logic->close();
  // 2039 carries the language name as a string payload, and an unknown "lan_xx" sends nothing and
  // returns false. Close options send 2073 with the option in wParam and -1 in lParam. The remind
  // box sends wParam -1 and the inverse of the box in lParam. Update (2037) and close (2056) are
  // posted, not sent.
  EXPECT_EQ(hub.take(), (std::vector<SentMessage>{{2039, 0, 0, false, "lan_de"},
                                                  {2073, 0, -1},
                                                  {2073, 1, -1},
                                                  {2073, -1, 1},
                                                  {2073, -1, 0},
                                                  {2037, 0, 0, true},
                                                  {2056, 0, 0, true}}));
}

TEST_F(SettingsWindow, LinksOpenOnlyWebAddresses) {
  DebugCapture log;
  EXPECT_TRUE(logic->openLink("link_website"));
  for (const char* name : {"link_empty", "link_missing", "link_file", "link_script"}) {
    // Empty, missing, file: and javascript: links are all refused. The capture confirms that the
    // empty link is logged by its key name.
    EXPECT_FALSE(logic->openLink(name)) << name;
  }
  EXPECT_EQ(opened, std::vector<std::string>{"https://www.example.test/"});
  EXPECT_TRUE(log.contains("link_empty"));
}

TEST(WebAddress, OnlyHttpAndHttps) {
  for (const char* good : {"https://example.test/", "HTTP://example.test/a?b=c", "http://10.0.0.1:8080"}) {
    EXPECT_TRUE(isOpenableWebAddress(good)) << good;
  }
  // Refused: empty or host-less addresses, non-HTTP schemes, text with spaces or newlines, bare
  // paths and option-like text. Scheme case does not matter, and an IP host with a port is fine.
  for (const char* bad : {"", "https://", "http:///etc", "ftp://x", "file:///etc/passwd", "-new-window", "https://a b",
                          "https://a\nb", "/usr/bin/x", "mailto:a@b"}) {
    EXPECT_FALSE(isOpenableWebAddress(bad)) << bad;
  }
  EXPECT_FALSE(openWebAddress("--help"));
}

TEST(SleepTimePopup, ClampsWritesAndSends2069) {
  test::TempDir dir;
  test::RecordingHub hub;
  const AppSettings settings(dir.write("res/Set.ini", "[Set]\nSleepTime=0\n"));
  SleepTimePopupLogic popup(settings, &hub, kMain);
  // A stored SleepTime of 0 reads as 1, the lower clamp.
  EXPECT_EQ(popup.storedTime(), 1);
  EXPECT_EQ(popup.commit(75), 60);
  EXPECT_EQ(popup.commit(editNumber("9")), 9);
  EXPECT_EQ(settings.sleepTime(), 9);
  // The popup uses 2069, distinct from the window's 2061, and sends rather than posts.
  EXPECT_EQ(hub.take(), (std::vector<SentMessage>{{2069, 60, 0}, {2069, 9, 0}}));

  // A settings file that cannot be written: the keyboard is not told.
  SleepTimePopupLogic unwritable(AppSettings(dir.path() / "missing/Set.ini"), &hub, kMain);
  // When the file cannot be written, commit still returns the clamped value but sends nothing.
  EXPECT_EQ(unwritable.commit(5), 5);
  EXPECT_TRUE(hub.take().empty());
}

}  // namespace
}  // namespace qel
