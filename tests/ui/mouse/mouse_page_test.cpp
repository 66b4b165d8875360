// The mouse page in the main window on the offscreen platform, against an in-process
// virtual M7: opening it writes what the mouse lacks; a button chosen in the button
// popup, a DPI level, its step and enable box, the report rate, a colour through the
// colour popup, the profile and a settings-window change each reach the mouse's
// memory and the working file; the extra menu's import refuses a foreign or broken
// file and leaves the working file as it was; buttons pressed on the mouse light up.

#include "ui/mouse/mouse_page.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSlider>
#include <QTest>
#include <nlohmann/json.hpp>

#include "app/device_session.h"
#include "knowledge/device_stamps.h"
#include "messaging/messages.h"
#include "platform/file_io.h"
#include "platform/ini_profile.h"
#include "sim/memory_backend.h"
#include "support/in_process_session.h"
#include "ui/mouse/mouse_button_popup.h"
#include "ui/shell/main_window.h"
#include "ui/shell/placeholder_page.h"
#include "ui/support/setting_test_support.h"
#include "ui/toolkit/animated_tab_layout.h"
#include "ui/toolkit/pop_color_window.h"
#include "ui/toolkit/qt_message_hub.h"

namespace qel::ui {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr int kDeadlineMs = 10000;

class MousePageTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy(test::sourceDir() / "res", dir_ / "res", fs::copy_options::recursive);
    settingsFile_ = dir_ / "res/Set.ini";
    ini::writeString(settingsFile_, "Set", "Language", "1");
    backend_ = std::make_shared<sim::MemoryBackend>();
    backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb");
    mouse_ = backend_->addDevice(sim::DeviceKind::Mouse, 0x3151, 0x5023, "QEL M7 Mouse", "mouse").memory;
    session_ = test::inProcessSession(dir_.path(), backend_);
  }
  void TearDown() override {
    window_.reset();
    hub_.reset();
  }

  // Starts the window and opens the mouse page as the navigation does; waits for the
  // page's first run (it takes the mouse's profile and writes what the mouse lacks).
  void open() {
    createWindow();
    click("btn_mouse_main");
    ASSERT_TRUE(page_ && page_->session());
    waitForRuns(1);
  }

  // Starts the window with the home page in front; the mouse page is not opened.
  void createWindow() {
    MainWindowSetup setup;
    setup.programFolder = dir_.path();
    setup.settingsFile = settingsFile_;
    setup.session = session_.get();
    setup.watchBus = false;
    setup.settleDelay = std::chrono::milliseconds(0);
    setup.makePage = [this](shell::Page which, const DevicePageServices& services) -> std::unique_ptr<DevicePage> {
      if (which == shell::Page::Mouse) {
        auto page = std::make_unique<MousePage>(services);
        page->setFileChooser([this](bool save) {
          chooserAsked_.push_back(save);
          return chosenFile_;
        });
        page_ = page.get();
        return page;
      }
      return std::make_unique<PlaceholderPage>(
          *services.window, QLatin1String(which == shell::Page::Keyboard ? "KBKey.xml" : "tab_mac.xml"));
    };
    window_ = std::make_unique<CQelMainWnd>(*hub_, setup);
    QString error;
    ASSERT_TRUE(window_->create(&error)) << error.toStdString();
    window_->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->homePage().cardCount() > 0; }, kDeadlineMs));
    // The devices are found on the discovery worker after "windowinit".
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->core().firstScanShown(); }, kDeadlineMs));
  }

  // What the window does for a notification: the scan runs on the discovery worker,
  // and the window settles after its result.
  void deviceChange(shell::DeviceChange change, const std::string& path) {
    window_->core().deviceChanged(change, path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->core().scansOut(); }, kDeadlineMs));
    QApplication::processEvents();
  }

  void waitForRuns(int count) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return page_->finishedRuns() >= count && !page_->busy(); }, kDeadlineMs))
        << "runs " << page_->finishedRuns();
    QApplication::processEvents();
  }

  template <class Control = QWidget>
  Control* control(const char* name) const {
    return window_->findChild<Control*>(QLatin1String(name));
  }
  template <class Control = QWidget>
  Control* waitFor(const char* name) const {
    Control* found = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          found = control<Control>(name);
          return found && found->isVisible() && found->window()->isVisible();
        },
        kDeadlineMs))
        << name;
    return found;
  }
  // A real click once the control shows (a page of the tabs may still slide in).
  void click(const char* name) {
    auto* button = waitFor<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name;
    if (auto* tabs = control<AnimatedTabLayout>("tab_mouse")) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !tabs->isAnimating(); }, kDeadlineMs));
    }
    test::clickButton(button);
  }
  // Clicks and waits for the write it asks for.
  void clickAndWrite(const char* name) {
    const int before = page_->finishedRuns();
    click(name);
    waitForRuns(before + 1);
  }

  // Opens the extra menu as the user does and chooses the command.
  void menuCommand(const char* name) {
    click("btn_MouseMenu");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page_->extraMenu() && page_->extraMenu()->isVisible(); }, kDeadlineMs));
    auto* action = page_->extraMenu()->findChild<QAction*>(QLatin1String(name));
    ASSERT_NE(action, nullptr) << name;
    page_->extraMenu()->close();
    action->trigger();
  }

  // The question an import asks before it replaces anything: its text, after the
  // answer was given.
  std::string answerImport(bool yes) {
    auto* question = waitFor<QMessageBox>("MouseImportQuestion");
    EXPECT_NE(question, nullptr);
    if (!question) return {};
    const std::string text = question->text().toStdString();
    test::clickButton(question->button(yes ? QMessageBox::Yes : QMessageBox::No));
    QApplication::processEvents();
    return text;
  }
  // Whether the extra menu offers the entry (opens and closes the menu).
  bool menuEntryEnabled(const char* name) {
    click("btn_MouseMenu");
    EXPECT_TRUE(QTest::qWaitFor([&] { return page_->extraMenu() && page_->extraMenu()->isVisible(); }, kDeadlineMs));
    auto* action = page_->extraMenu()->findChild<QAction*>(QLatin1String(name));
    const bool enabled = action && action->isEnabled();
    page_->extraMenu()->close();
    QApplication::processEvents();
    return enabled;
  }

  Bytes read(std::uint8_t command, int profile, std::uint8_t bank, std::uint16_t address, std::size_t length) const {
    return mouse_->read(command, profile, bank, address, length);
  }
  fs::path folder() const { return dir_ / "res/MouseDock/M7"; }
  fs::path workingFile() const { return folder() / "Config/MouseConfig.json"; }
  Json working() const { return Json::parse(readFile(workingFile()).value_or("{}")); }
  mouse::MouseModel& model() const { return page_->session()->model(); }
  std::string textOf(const char* name) const {
    if (auto* label = control<QLabel>(name)) return label->text().toStdString();
    if (auto* button = control<QAbstractButton>(name)) return button->text().toStdString();
    return {};
  }

  test::TempDir dir_;
  fs::path settingsFile_;
  std::shared_ptr<sim::MemoryBackend> backend_;
  std::shared_ptr<sim::DeviceMemory> mouse_;
  std::unique_ptr<DeviceSession> session_;
  std::unique_ptr<QtMessageHub> hub_ = std::make_unique<QtMessageHub>();
  std::unique_ptr<CQelMainWnd> window_;
  MousePage* page_ = nullptr;
  QString chosenFile_;
  std::vector<bool> chooserAsked_;
};

TEST_F(MousePageTest, OpeningWritesTheProfileAndShowsItOnThePicture) {
  open();
  EXPECT_EQ(window_->currentPage(), shell::Page::Mouse);
  EXPECT_EQ(textOf("lab_MouseName"), "QEL M7 Mouse");
  // The mouse lacked the configuration: the whole profile went out, with a new stamp.
  EXPECT_EQ(read(0x04, 0, 0, 0, 28),
            (Bytes{1, 0x01, 0, 0, 1, 0x02, 0, 0, 1, 0x04, 0, 0, 1, 0x08, 0, 0, 1, 0x10, 0, 0, 8, 1, 0, 0, 8, 2, 0, 0}));
  EXPECT_EQ(read(0x03, 0, 0, 0, 1), Bytes{1});
  EXPECT_EQ(mouse_->stamp(0), readStamps(folder())[0]);
  EXPECT_NE(mouse_->stamp(0), 0);

  // Markers where the layout descriptions put them, the side buttons on the side picture.
  auto* left = control("btn_MouseKey_Click0");
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->geometry(), QRect(76, 60, 56, 70));
  EXPECT_EQ(left->parentWidget()->objectName(), "mousekey_device_pic");
  EXPECT_EQ(control("btn_MouseKey_Click3")->parentWidget()->objectName(), "mousekey2_device_pic");
  EXPECT_EQ(control("btn_MouseKey_Click3")->geometry(), QRect(222, 98, 62, 26));
  EXPECT_TRUE(control("btn_MouseKey_Click7")->isHidden());
  EXPECT_TRUE(control("btn_MouseKeyFunc7")->isHidden());
  EXPECT_FALSE(control("btn_MouseKeyFunc6")->isHidden());
  EXPECT_NE(textOf("btn_MouseKeyFunc0").find("Left Click"), std::string::npos);
  EXPECT_NE(textOf("btn_MouseKeyFunc6").find("DPI -"), std::string::npos);
  // The DPI panel: level 2 (step 8) current; levels from "UI_DPI_GEAR_NUM" on hidden.
  EXPECT_EQ(textOf("CurrentDpiEditor"), "800");
  EXPECT_EQ(textOf("lab_MouseAdv_DpiSliderMin"), "100");
  EXPECT_EQ(textOf("lab_MouseAdv_DpiSliderMax"), "/ 16000");
  EXPECT_EQ(control<QSlider>("btn_MouseAdv_DpiSlider")->value(), 8);
  EXPECT_TRUE(control<QAbstractButton>("chk_MouseAdv_SelDPI1")->isChecked());
  EXPECT_TRUE(control("MouseAdv_DpiLevel6")->isHidden());
  EXPECT_TRUE(control<QAbstractButton>("opt_MouseUsbRate3")->isChecked());
  EXPECT_TRUE(control<QAbstractButton>("opt_MouseProfile0")->isChecked());
  EXPECT_EQ(textOf("lab_MouseAdv_FireValue"), "20");

  // After a skin switch the page is built again and shows the same model.
  window_->core().switchSkin();
  EXPECT_EQ(textOf("CurrentDpiEditor"), "800");
  EXPECT_EQ(control("btn_MouseKey_Click4")->parentWidget()->objectName(), "mousekey2_device_pic");
  window_->core().switchSkin();
}

TEST_F(MousePageTest, AButtonChosenInThePopupIsWrittenAndSaved) {
  open();
  click("btn_MouseKey_Click4");
  auto* popup = waitFor<MouseButtonPopup>("PopMouseKeyWnd");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->button(), 4);
  // The list shows the mouse's buttons; the current function is chosen.
  EXPECT_TRUE(control<QAbstractButton>("opt_MouseKeySel_Click4")->isChecked());
  EXPECT_TRUE(control("opt_MouseKeySel_Click7")->isHidden());
  EXPECT_TRUE(control<QAbstractButton>("ItemMouse_5")->isChecked());
  click("opt_MouseFnList2");
  click("ItemMouse_37");
  EXPECT_EQ(popup->pending(), (MouseButtonChoice{4, 37, {}, {}}));
  clickAndWrite("popok");

  EXPECT_EQ(read(0x04, 0, 0, 16, 4), (Bytes{4, 0xCD, 0, 0}));
  EXPECT_EQ(working()["mouseconfig"]["mousekey"]["btn_MouseKey_Click4"][0], 37);
  EXPECT_NE(textOf("btn_MouseKeyFunc4").find("Play/Pause"), std::string::npos);
  EXPECT_EQ(model().bindings[0]["btn_MouseKey_Click4"].previousValue, 5);

  // Cancelled, the popup changes nothing.
  click("btn_MouseKeyFunc0");
  waitFor("PopMouseKeyWnd");
  click("ItemMouse_0");
  click("popcancel");
  QApplication::processEvents();
  EXPECT_EQ(model().bindings[0]["btn_MouseKey_Click0"].value, 1);
  EXPECT_EQ(read(0x04, 0, 0, 0, 4), (Bytes{1, 0x01, 0, 0}));
}

TEST_F(MousePageTest, DpiLevelStepEnableBoxAndReportRateReachTheMouse) {
  open();
  click("btn_mouse_adv");
  clickAndWrite("chk_MouseAdv_SelDPI2");
  // The mouse keeps the enable bits, the current level + 1 and a 16-bit value per level.
  EXPECT_EQ(read(0x06, 0, 0, 1, 1), Bytes{3});
  EXPECT_EQ(textOf("CurrentDpiEditor"), "1600");

  // One step up on the slider: step 17, row "1700,34,0".
  auto* slider = waitFor<QSlider>("btn_MouseAdv_DpiSlider");
  const int before = page_->finishedRuns();
  QTest::keyClick(slider, Qt::Key_Right);
  waitForRuns(before + 1);
  EXPECT_EQ(model().profiles[0].dpiLevels[2].step, 17);
  EXPECT_EQ(read(0x06, 0, 0, 6, 2), (Bytes{34, 0}));
  EXPECT_EQ(textOf("lab_MouseAdv_DpiSliderValue"), "1700");
  EXPECT_EQ(ini::readString(folder() / "Config/DeviceFeature.ini", "ChipReset7", "profile0"), "4,8,17,32,48,64,80,100");

  clickAndWrite("chk_MouseAdv_PDIEn5");
  EXPECT_EQ(read(0x06, 0, 0, 0, 1), Bytes{0x1F});

  clickAndWrite("opt_MouseUsbRate0");
  EXPECT_EQ(read(0x03, 0, 0, 0, 1), Bytes{8});
  EXPECT_EQ(working()["mouseconfig"]["mouseadv"][0]["rateusbvalue"], 0);
}

TEST_F(MousePageTest, LightingAndFireIntervalReachTheMouseAndTheFile) {
  open();
  click("btn_mouse_light");
  auto* mode = waitFor<QComboBox>("btn_MouseLed_LedMode");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->count(), 5);
  EXPECT_EQ(mode->currentText(), "Neon");
  EXPECT_TRUE(control("HLayout_MouseLed_Direction")->isHidden());
  // The next effect, Wave (code 0x85), has a direction.
  int runs = page_->finishedRuns();
  QTest::keyClick(mode, Qt::Key_Down);
  waitForRuns(runs + 1);
  EXPECT_EQ(model().currentLightMode(0), 3);
  EXPECT_EQ(read(0x09, 0, 0, 0, 1), Bytes{0x85});
  EXPECT_FALSE(control("HLayout_MouseLed_Direction")->isHidden());
  clickAndWrite("opt_MouseLed_TwowayVal");
  runs = page_->finishedRuns();
  QTest::keyClick(waitFor<QSlider>("slider_MouseLed_SpeedVal"), Qt::Key_Right);
  waitForRuns(runs + 1);
  const Json wave = working()["mouseconfig"]["mouseled"][0][3];
  EXPECT_EQ(wave["curselmode"], 3);
  EXPECT_EQ(wave["directionsel"], 2);
  EXPECT_EQ(wave["frequencyvalue"], model().lighting[0][3].speed);
  EXPECT_EQ(textOf("lab_MouseLed_SpeedValue"), std::to_string(model().lighting[0][3].speed));

  click("btn_mouse_adv");
  runs = page_->finishedRuns();
  QTest::keyClick(waitFor<QSlider>("btn_MouseAdv_FireCtrl"), Qt::Key_Right);
  waitForRuns(runs + 1);
  EXPECT_EQ(working()["mouseconfig"]["mouseadv"][0]["firevalue"], 21);
  EXPECT_EQ(textOf("lab_MouseAdv_FireValue"), "21");
}

TEST_F(MousePageTest, ColoursComeBackFromTheColourPopup) {
  open();
  click("btn_mouse_adv");
  click("btn_MouseAdv_Color0");
  auto* colours = waitFor<CPopColorWnd>("PopColorWnd");
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(colours->picker().currentColour(), 0xFFFF0000u);
  auto* hex = colours->findChild<QLineEdit*>(QStringLiteral("colorHex"));
  hex->selectAll();
  QTest::keyClicks(hex, QStringLiteral("112233"));
  QTest::keyClick(hex, Qt::Key_Return);
  clickAndWrite("popok");
  EXPECT_EQ(model().profiles[0].dpiLevels[0].colour, 0xFF112233u);
  // The mouse's colour table holds green, red and blue of each level.
  EXPECT_EQ(read(0x07, 0, 0, 0, 3), (Bytes{0x22, 0x11, 0x33}));
  EXPECT_EQ(working()["mouseconfig"]["mouseadv"][0]["ctrl_MouseAdv_Dpi0"][2], 0xFF112233u);

  // A lighting colour: a fixed colour of the popup.
  click("btn_mouse_light");
  click("btn_MouseLed_ColVal1");
  waitFor<CPopColorWnd>("PopColorWnd");
  click("def_color2");
  clickAndWrite("popok");
  const int mode = model().currentLightMode(0);
  EXPECT_EQ(model().lighting[0][static_cast<std::size_t>(mode)].colours[1].colour, 0xFFFFFF00u);
  EXPECT_EQ(working()["mouseconfig"]["mouseled"][0][mode]["ctrl_MouseLed_Col1"][1], 0xFFFFFF00u);
}

TEST_F(MousePageTest, ImportRefusesAForeignOrBrokenFileAndKeepsTheWorkingFile) {
  open();
  const std::string before = *readFile(workingFile());
  Json foreign = working();
  foreign["MouseName"] = {75, 56, 55};  // "K87"
  dir_.write("foreign.Mouse.Config", foreign.dump(4));
  dir_.write("broken.Mouse.Config", "{\"MouseName\": [81, 69");
  for (const char* file : {"foreign.Mouse.Config", "broken.Mouse.Config"}) {
    SCOPED_TRACE(file);
    chosenFile_ = QString::fromStdString((dir_ / file).string());
    const int runs = page_->finishedRuns();
    menuCommand("Import");
    auto* message = waitFor<QMessageBox>("MouseMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text().toStdString(), LanguageTexts::load(dir_.path(), 1).text("ImportErr"));
    message->close();
    QApplication::processEvents();
    EXPECT_EQ(*readFile(workingFile()), before);
    EXPECT_FALSE(page_->busy());
    EXPECT_EQ(page_->finishedRuns(), runs);
  }
  // A cancelled dialog does nothing at all.
  chosenFile_.clear();
  menuCommand("Import");
  EXPECT_EQ(chooserAsked_, (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(page_->busy());
}

TEST_F(MousePageTest, ExportThenImportBringsTheConfigurationBack) {
  open();
  chosenFile_ = QString::fromStdString((dir_ / "saved.Mouse.Config").string());
  menuCommand("Export");
  const Json saved = Json::parse(*readFile(dir_ / "saved.Mouse.Config"));
  EXPECT_EQ(saved["mouseconfig"], working()["mouseconfig"]);
  EXPECT_EQ(saved["MouseName"].size(), std::string("QEL M7 Mouse").size());

  click("btn_mouse_adv");
  clickAndWrite("opt_MouseUsbRate1");
  EXPECT_EQ(model().profiles[0].reportRate, 1);
  const int runs = page_->finishedRuns();
  menuCommand("Import");
  answerImport(true);
  waitForRuns(runs + 1);
  EXPECT_EQ(model().profiles[0].reportRate, 3);
  EXPECT_TRUE(control<QAbstractButton>("opt_MouseUsbRate3")->isChecked());
  EXPECT_EQ(read(0x03, 0, 0, 0, 1), Bytes{1});
  EXPECT_EQ(mouse_->stamp(0), readStamps(folder())[0]);
}

// The page says what an import replaces and waits for the answer; a value the
// mouse does not allow is named in the refusal; "Undo import" brings back what the
// import replaced and is offered only when there is something to bring back.
TEST_F(MousePageTest, ImportAsksNamesRefusedValuesAndCanBeUndone) {
  open();
  const LanguageTexts texts = LanguageTexts::load(dir_.path(), 1);
  EXPECT_FALSE(menuEntryEnabled("UndoImport"));
  EXPECT_FALSE(menuEntryEnabled("UndoReset"));
  const std::string before = *readFile(workingFile());

  Json file = working();
  file["MouseName"] = {81, 69, 76, 32, 77, 55, 32, 77, 111, 117, 115, 101};  // "QEL M7 Mouse"
  file["mouseconfig"]["mouseadv"][0]["cruseldpi"] = 1000;
  dir_.write("wild.Mouse.Config", file.dump());
  chosenFile_ = QString::fromStdString((dir_ / "wild.Mouse.Config").string());
  menuCommand("Import");
  auto* message = waitFor<QMessageBox>("MouseMessage");
  ASSERT_NE(message, nullptr);
  std::string refusal = texts.text("ImportValueErr");
  refusal.replace(refusal.find("%1"), 2, "mouseconfig.mouseadv[0].cruseldpi = 1000");
  EXPECT_EQ(message->text().toStdString(), refusal);
  message->close();
  QApplication::processEvents();
  EXPECT_EQ(*readFile(workingFile()), before);

  file["mouseconfig"]["mouseadv"][0]["cruseldpi"] = 0;
  file["mouseconfig"]["mouseadv"][0]["rateusbvalue"] = 1;
  file["mouseconfig"] = {{"mouseadv", file["mouseconfig"]["mouseadv"]}};
  dir_.write("rate.Mouse.Config", file.dump());
  chosenFile_ = QString::fromStdString((dir_ / "rate.Mouse.Config").string());
  menuCommand("Import");
  const int runs = page_->finishedRuns();
  std::string asked = texts.text("ImportConfirm");
  asked.replace(asked.find("%1"), 2, texts.text("MouseSection_mouseadv"));
  EXPECT_EQ(answerImport(false), asked);
  EXPECT_EQ(*readFile(workingFile()), before) << "answered no";
  EXPECT_FALSE(menuEntryEnabled("UndoImport"));

  menuCommand("Import");
  answerImport(true);
  waitForRuns(runs + 1);
  EXPECT_TRUE(control<QAbstractButton>("opt_MouseUsbRate1")->isChecked());
  EXPECT_EQ(read(0x03, 0, 0, 0, 1), Bytes{4});
  ASSERT_TRUE(menuEntryEnabled("UndoImport"));

  menuCommand("UndoImport");
  waitForRuns(runs + 2);
  EXPECT_EQ(*readFile(workingFile()), before);
  EXPECT_TRUE(control<QAbstractButton>("opt_MouseUsbRate3")->isChecked());
  EXPECT_EQ(read(0x03, 0, 0, 0, 1), Bytes{1});
}

TEST_F(MousePageTest, ResetWritesTheFactoryConfiguration) {
  open();
  click("btn_mouse_adv");
  clickAndWrite("opt_MouseUsbRate0");
  ini::writeString(settingsFile_, "Set", "SleepTime", "3");
  const auto stampBefore = mouse_->stamp(0);
  const int runs = page_->finishedRuns();
  menuCommand("Reset");
  waitForRuns(runs + 1);
  const Json factory = Json::parse(*readFile(folder() / "Config/ResetMouseConfig.json"));
  EXPECT_EQ(working()["mouseconfig"]["mouseadv"][0]["rateusbvalue"],
            factory["mouseconfig"]["mouseadv"][0]["rateusbvalue"]);
  EXPECT_TRUE(working()["mouseconfig"]["mousekey"] == factory["mouseconfig"]["mousekey"]);
  EXPECT_TRUE(control<QAbstractButton>("opt_MouseUsbRate3")->isChecked());
  EXPECT_EQ(read(0x03, 0, 0, 0, 1), Bytes{1});
  EXPECT_EQ(ini::readString(settingsFile_, "Set", "SleepTime"), "10");
  EXPECT_NE(mouse_->stamp(0), stampBefore);
  EXPECT_EQ(mouse_->stamp(0), readStamps(folder())[0]);
}

TEST_F(MousePageTest, AnotherProfileIsSelectedOnTheMouseAndWritten) {
  open();
  clickAndWrite("opt_MouseProfile1");
  EXPECT_EQ(page_->currentProfile(), 1);
  EXPECT_EQ(window_->mouseProfile(), 1);
  EXPECT_EQ(mouse_->currentProfile(), 1);
  EXPECT_EQ(working()["mouseconfig"]["mousemain"]["curporfile"], 1);
  // Profile 1's own DPI table went to the mouse's profile 1.
  EXPECT_EQ(read(0x06, 1, 0, 2, 2), (Bytes{16, 0}));
  EXPECT_EQ(mouse_->stamp(1), readStamps(folder())[1]);
}

TEST_F(MousePageTest, ASettingsWindowChangeIsSentToTheMouse) {
  open();
  // The settings window stores the sleep time and tells the main window (2061).
  const int runs = page_->finishedRuns();
  hub_->post(window_->windowId(), {msg::kMouseSleepTime, 5, 0, {}});
  waitForRuns(runs + 1);
  EXPECT_EQ(model().pageSettings.sleepTime, 5);
  EXPECT_EQ(read(0x02, -1, 3, 0, 2), (Bytes{0x2C, 0x01}));  // 300 s
  EXPECT_EQ(ini::readString(settingsFile_, "Set", "SleepTime"), "5");
}

TEST_F(MousePageTest, ASettingsWindowChangeReachesTheMouseBeforeItsPageWasOpened) {
  createWindow();
  ASSERT_NE(page_, nullptr);
  hub_->post(window_->windowId(), {msg::kMouseSleepTime, 5, 0, {}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return page_->session() != nullptr; }, kDeadlineMs));
  waitForRuns(1);
  EXPECT_EQ(read(0x02, -1, 3, 0, 2), (Bytes{0x2C, 0x01}));  // 300 s
  EXPECT_EQ(window_->currentPage(), shell::Page::Keyboard) << "the home page's device stays in front";
}

TEST_F(MousePageTest, AnAbsentMousesPageSaysSo) {
  open();
  const std::string path = session_->entries()[2].devicePath;
  backend_->unplug("mouse");
  window_->core().deviceChanged(shell::DeviceChange::Removal, path);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->core().scansOut(); }, kDeadlineMs));
  QApplication::processEvents();
  auto* band = control<QWidget>("device_notice");
  ASSERT_NE(band, nullptr);
  EXPECT_TRUE(band->isVisible());
  EXPECT_EQ(textOf("device_notice_text"),
            "This device is not connected. Your changes are kept and will be written to it when it is connected "
            "again.");
  EXPECT_FALSE(control<QWidget>("device_notice_retry")->isVisible());
}

// The mouse goes before the window hears of it: the write fails, and the page says
// the change is not on the mouse and why, in the user's language, with Retry; once
// the mouse is back the change is written and the notice goes.
TEST_F(MousePageTest, AWriteThatDoesNotReachTheMouseIsShownWithRetry) {
  open();
  click("btn_mouse_adv");
  EXPECT_FALSE(control("device_notice")->isVisible());
  const std::string path = session_->entries()[2].devicePath;
  backend_->unplug("mouse");
  clickAndWrite("opt_MouseUsbRate0");
  ASSERT_TRUE(control("device_notice")->isVisible());
  const std::string english = textOf("device_notice_text");
  EXPECT_TRUE(
      english.starts_with("Your last changes could not be written to the device and are not on it yet. "
                          "Reason: "))
      << english;
  EXPECT_TRUE(control("device_notice_retry")->isVisible());

  // Trying again while it is still gone changes nothing.
  clickAndWrite("device_notice_retry");
  EXPECT_TRUE(control("device_notice_retry")->isVisible());

  ASSERT_TRUE(
      hub_->post(window_->windowId(), {msg::kChangeLanguage, 0, 0, std::make_shared<const std::string>("lan_de")}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return textOf("device_notice_text").starts_with("Ihre letzten"); }, kDeadlineMs))
      << textOf("device_notice_text");
  EXPECT_NE(textOf("device_notice_text").find("Grund: "), std::string::npos);

  const int before = page_->finishedRuns();
  deviceChange(shell::DeviceChange::Removal, path);
  auto back = backend_->addDevice(sim::DeviceKind::Mouse, 0x3151, 0x5023, "QEL M7 Mouse", "mouse");
  mouse_ = back.memory;
  deviceChange(shell::DeviceChange::Arrival, back.input.path);
  waitForRuns(before + 1);
  EXPECT_FALSE(control("device_notice")->isVisible());
  EXPECT_EQ(read(0x03, 0, 0, 0, 1), Bytes{8});
}

TEST_F(MousePageTest, ButtonsPressedOnTheMouseLightUpAndDpiButtonsStepTheLevel) {
  open();
  auto* left = control("btn_MouseKey_Click0");
  backend_->pushInput("mouse", {5, 1, 0x01, 0x00});
  EXPECT_TRUE(QTest::qWaitFor([&] { return left->property("held").toBool(); }, kDeadlineMs));
  backend_->pushInput("mouse", {5, 1, 0x00, 0x00});
  EXPECT_TRUE(QTest::qWaitFor([&] { return !left->property("held").toBool(); }, kDeadlineMs));

  // Button 6 is "DPI +": the mouse steps from level 2 to 3, the page follows and shows it.
  backend_->pushInput("mouse", {5, 1, 0x20, 0x00});
  EXPECT_TRUE(QTest::qWaitFor([&] { return model().profiles[0].currentDpiLevel == 2; }, kDeadlineMs));
  EXPECT_EQ(textOf("CurrentDpiEditor"), "1600");
  auto* shown = waitFor<QLabel>("MouseDpiPopup");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text(), "1600 DPI");
}

}  // namespace
}  // namespace qel::ui
