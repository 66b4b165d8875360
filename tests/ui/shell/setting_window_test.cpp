// The settings window driven by real input (offscreen): each control writes the
// settings file and tells the main window.

#include "ui/shell/setting_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>

#include "platform/ini_profile.h"
#include "ui/support/setting_test_support.h"

namespace qel::ui {
namespace {

using test::Received;

// The stored state every test starts from: autostart and start-hidden off, Language=1 (the English
// texts the tests expect), SleepTime=10, CloseOption=1 (Exit checked), and an empty link_support
// that the link test relies on.
const char* const kSettings =
    "[Set]\nAutomaticallyOpenEn=0\nAutomaticallyHideEn=0\nSoftName=QelConfig\nLanguage=1\nSleepTime=10\n"
    "PDTime=30\nLODHeight=0\nDpiPopEn=1\nlink_website=https://www.example.test/\nlink_support=\n"
    "[CloseConfig]\nCloseOption=1\nRemind=1\n";

// Builds a real SettingWindow over a temporary program folder and drives it with simulated keys
// and clicks, checking both the settings file and the messages the recording main window receives.
class SettingWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    test::fillProgramFolder(dir, kSettings);
    SettingWindowSetup setup;
    setup.programFolder = dir.path();
    setup.mainWindow = main.id();
    setup.autostart = {dir / "autostart", "/opt/qel/qel-config"};
    // The lambda reads the fixture field at call time, so a test can set mouseBusy midway and the
    // window sees the new value on its next slider change.
    setup.mouseBusy = [this] { return mouseBusy; };
    // Records each address instead of opening it and reports success, so tests can compare exactly
    // which links were followed.
    setup.openAddress = [this](const std::string& address) {
      opened.push_back(address);
      return true;
    };
    setup.versionText = QStringLiteral("1.2.3");
    window = std::make_unique<SettingWindow>(std::move(setup), &hub);
    QString error;
    // ASSERT inside SetUp stops the test before any body runs, with the loader's error text in the
    // failure output.
    ASSERT_TRUE(window->open(loader, LanguageTexts::load(dir.path(), 1), &error)) << error.toStdString();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Drains whatever the window sent while opening, so each test's take() returns only the
    // messages its own input caused.
    main.take();
  }

  // Looks a control up by object name; EXPECT rather than ASSERT lets the missing name appear in
  // the output while the helper still returns.
  template <class Control>
  Control* control(const char* name) const {
    auto* found = window->findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  void click(const char* name) const { test::clickButton(control<QAbstractButton>(name)); }
  void showTab(const char* tab) const { click(tab); }
  // Focus plus selectAll makes the typed text replace the old value rather than append to it, and
  // Return commits the edit the way a user would.
  void typeInto(const char* edit, const char* text) const {
    auto* line = control<QLineEdit>(edit);
    line->setFocus();
    line->selectAll();
    QTest::keyClicks(line, QString::fromLatin1(text));
    QTest::keyClick(line, Qt::Key_Return);
  }
  // Reads one key from the [Set] section of res/Set.ini, the file fillProgramFolder wrote from
  // kSettings and the window updates.
  std::string stored(const char* key) const { return ini::readString(dir / "res/Set.ini", "Set", key); }

  test::TempDir dir;
  QtMessageHub hub;
  test::RecordingMainWindow main{hub};
  LayoutLoader loader = test::skinLoader();
  std::unique_ptr<SettingWindow> window;
  bool mouseBusy = false;
  std::vector<std::string> opened;
};

TEST_F(SettingWindowTest, OpensWithTheStoredStateAndTexts) {
  EXPECT_EQ(window->objectName(), "setting");
  EXPECT_EQ(window->windowTitle(), "Settings");
  EXPECT_FALSE(control<QCheckBox>("opt_automaticallyOpen")->isChecked());
  // Start-hidden stays disabled while autostart is unchecked; the next test shows it becomes
  // enabled once autostart is clicked.
  EXPECT_FALSE(control<QCheckBox>("opt_automaticallyHide")->isEnabled());
  EXPECT_TRUE(control<QCheckBox>("opt_dpipopck")->isChecked());
  EXPECT_EQ(control<QCheckBox>("opt_automaticallyOpen")->text(), "Start with the system");
  EXPECT_TRUE(control<QRadioButton>("Exit")->isChecked());
  EXPECT_FALSE(control<QCheckBox>("RemindAgain")->isChecked());
  auto* combo = control<QComboBox>("btn_language");
  EXPECT_EQ(combo->currentData().toString(), "lan_en");
  EXPECT_GE(combo->findData(QStringLiteral("lan_jp")), 0);
  EXPECT_EQ(control<QLabel>("lab_version")->text(), "1.2.3");
  // The red point starts hidden and appears only after setNewerVersionKnown(true).
  EXPECT_FALSE(control<QLabel>("setting_red_point")->isVisible());
  window->setNewerVersionKnown(true);
  EXPECT_TRUE(control<QLabel>("setting_red_point")->isVisible());
}

TEST_F(SettingWindowTest, AutostartAndStartHiddenFollowTheBoxes) {
  click("opt_automaticallyOpen");
  EXPECT_EQ(stored("AutomaticallyOpenEn"), "1");
  EXPECT_TRUE(control<QCheckBox>("opt_automaticallyHide")->isEnabled());
  click("opt_automaticallyHide");
  EXPECT_EQ(stored("AutomaticallyHideEn"), "1");
  // The desktop file is named after SoftName (QelConfig), lives in the autostart folder given in
  // SetUp, and gains -silent once start-hidden is on.
  EXPECT_NE(dir.read("autostart/QelConfig.desktop").find("Exec=\"/opt/qel/qel-config\" -silent\n"), std::string::npos);

  // Turning autostart off also clears and disables start-hidden, writes 0 to both keys and removes
  // the desktop file.
  click("opt_automaticallyOpen");
  EXPECT_EQ(stored("AutomaticallyOpenEn"), "0");
  EXPECT_EQ(stored("AutomaticallyHideEn"), "0");
  EXPECT_FALSE(control<QCheckBox>("opt_automaticallyHide")->isChecked());
  EXPECT_FALSE(control<QCheckBox>("opt_automaticallyHide")->isEnabled());
  EXPECT_FALSE(std::filesystem::exists(dir / "autostart/QelConfig.desktop"));
  // None of the autostart clicks sends anything to the main window; they only touch the settings
  // file and the desktop entry.
  EXPECT_TRUE(main.take().empty());
}

TEST_F(SettingWindowTest, SleepAndPowerDownTimesFromSliderAndEdit) {
  showTab("opt_more");
  // End moves the slider to its maximum, 60, which is sent once and mirrored in the value label.
  QTest::keyClick(control<QSlider>("Slider_Sleep_Time"), Qt::Key_End);
  EXPECT_EQ(main.take(), (std::vector<Received>{{2061, 60, 0}}));
  EXPECT_EQ(control<QLabel>("Value_Sleep_Time")->text(), "60");

  struct Case {
    const char* typed;
    int sleep;
  };
  // Typed values are clamped to the slider range 1..60 and text that is no number becomes 1: "0"
  // gives 1, "75" gives 60, "abc" gives 1, "25" stays 25; the edit, slider, file and message all
  // agree.
  for (const Case c : {Case{"0", 1}, {"75", 60}, {"abc", 1}, {"25", 25}}) {
    typeInto("Edit_Sleep_Time", c.typed);
    EXPECT_EQ(main.take(), (std::vector<Received>{{2061, c.sleep, 0}})) << c.typed;
    EXPECT_EQ(stored("SleepTime"), std::to_string(c.sleep));
    EXPECT_EQ(control<QLineEdit>("Edit_Sleep_Time")->text().toStdString(), std::to_string(c.sleep));
    EXPECT_EQ(control<QSlider>("Slider_Sleep_Time")->value(), c.sleep);
  }

  typeInto("Edit_PD_Time", "999");
  EXPECT_EQ(main.take(), (std::vector<Received>{{2066, 120, 0}})) << "clamped to the slider's maximum";
  // Home gives the power-down minimum of 5, so that range is 5..120.
  QTest::keyClick(control<QSlider>("Slider_PD_Time"), Qt::Key_Home);
  EXPECT_EQ(main.take(), (std::vector<Received>{{2066, 5, 0}}));

  // While mouseBusy returns true the window still saves the new value but sends no message.
  mouseBusy = true;
  QTest::keyClick(control<QSlider>("Slider_Sleep_Time"), Qt::Key_Home);
  EXPECT_TRUE(main.take().empty()) << "saved, not sent, while the mouse is written";
  EXPECT_EQ(stored("SleepTime"), "1");
}

TEST_F(SettingWindowTest, MouseOptionsAndLiftOff) {
  showTab("opt_more");
  click("intell_save_power");
  click("StraightLineCorrection");
  click("RippleControlEn");
  click("LODHeight_High");
  click("LODHeight_Low");
  // One message per click, in click order; the second RippleControlEn message differs from the
  // first only in its last field, and the Low click ends with 0 in the middle field.
  EXPECT_EQ(main.take(), (std::vector<Received>{{2060, 1, 0}, {2062, 1, 0}, {2062, 1, 1}, {2063, 1, 0}, {2063, 0, 0}}));
  EXPECT_EQ(stored("RippleCtrlEn"), "1");
  EXPECT_EQ(stored("LODHeight"), "0");
  click("opt_lightmode");
  EXPECT_EQ(stored("OverallLightControlEn"), "1");
}

TEST_F(SettingWindowTest, CloseBehaviourLanguageLinksAndUpdate) {
  click("Minimize");
  click("RemindAgain");
  // Each of the two clicks sends its own message, with -1 in the field the other click sets.
  EXPECT_EQ(main.take(), (std::vector<Received>{{2073, 0, -1}, {2073, -1, 0}}));

  auto* combo = control<QComboBox>("btn_language");
  combo->setFocus();
  const int german = combo->findData(QStringLiteral("lan_de"));
  ASSERT_GE(german, 0);
  // Starting one entry above German and pressing Down makes the change arrive through keyboard
  // input, which sends the language id as text.
  combo->setCurrentIndex(german - 1);
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(main.take(), (std::vector<Received>{{2039, 0, 0, "lan_de"}}));

  showTab("opt_about");
  click("link_website");
  click("link_support");  // empty in the settings: nothing opens
  EXPECT_EQ(opened, std::vector<std::string>{"https://www.example.test/"});

  click("btn_update");
  // Update sends two messages, the second the same one the close button sends, and hides the
  // window.
  EXPECT_EQ(main.take(), (std::vector<Received>{{2037, 0, 0}, {2056, 0, 0}}));
  EXPECT_FALSE(window->isVisible());
}

TEST_F(SettingWindowTest, LanguageSwitchRetranslatesWithEnglishBeneath) {
  LanguageFile german;
  german.texts["autostart"] = "Mit dem System starten";
  // The German file holds only the autostart text, so every other id falls back to the English
  // file passed beneath it.
  window->retranslate(LanguageTexts::fromFiles(german, readLanguageFile(dir / "res/Language/lan_en.ini"), 4));
  EXPECT_EQ(control<QCheckBox>("opt_automaticallyOpen")->text(), "Mit dem System starten");
  EXPECT_EQ(control<QCheckBox>("opt_automaticallyHide")->text(), "Start minimised") << "missing id: English";

  window->retranslate(LanguageTexts::load(dir.path(), 12));
  EXPECT_EQ(control<QCheckBox>("opt_automaticallyOpen")->text(), "システム起動時に開始");
}

TEST_F(SettingWindowTest, TabsShowTheirPages) {
  auto* stack = control<QStackedWidget>("setting_tabs");
  showTab("opt_about");
  EXPECT_EQ(stack->currentWidget()->objectName(), "setting_page_about");
  EXPECT_TRUE(window->showTab(QStringLiteral("opt_more")));
  EXPECT_EQ(stack->currentWidget()->objectName(), "setting_page_more");
  EXPECT_TRUE(control<QAbstractButton>("opt_more")->isChecked());
  // An unknown tab name returns false; switching tabs sends nothing to the main window.
  EXPECT_FALSE(window->showTab(QStringLiteral("opt_none")));
  EXPECT_TRUE(main.take().empty());
}

TEST_F(SettingWindowTest, CloseButtonAsksTheMainWindowToDestroyIt) {
  click("btn_close");
  EXPECT_EQ(main.take(), (std::vector<Received>{{2056, 0, 0}}));
  EXPECT_FALSE(window->isVisible());
}

TEST(SettingWindowSkins, BothSkinsBuildTheWindow) {
  test::TempDir dir;
  test::fillProgramFolder(dir, kSettings);
  QtMessageHub hub;
  for (const char* skin : {"res_default", "res_black"}) {
    // A setup with only the program folder set is enough to build the window for each skin;
    // language index 0 gives the Chinese texts.
    SettingWindow window({dir.path()}, &hub);
    QString error;
    EXPECT_TRUE(window.open(test::skinLoader(skin), LanguageTexts::load(dir.path(), 0), &error)) << skin;
    EXPECT_EQ(window.findChild<QCheckBox*>(QStringLiteral("opt_automaticallyOpen"))->text(), "开机自动启动");
  }
}

}  // namespace
}  // namespace qel::ui
