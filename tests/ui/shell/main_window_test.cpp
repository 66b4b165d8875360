// The main window on the offscreen platform with in-process virtual devices: start
// with the cable keyboard and the mouse, the home page's devices, opening a device
// page, bad layouts, messages for pages that are gone, the hand-over from a second
// copy, and closing without a notification area.

#include "ui/shell/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/device_session.h"
#include "app/language_file.h"
#include "app/language_table.h"
#include "app/shell_bluetooth_events.h"
#include "messaging/messages.h"
#include "platform/file_notices.h"
#include "platform/ini_profile.h"
#include "platform/single_instance.h"
#include "sim/memory_backend.h"
#include "support/in_process_session.h"
#include "support/temp_dir.h"
#include "ui/shell/placeholder_page.h"
#include "ui/toolkit/qt_message_hub.h"
#include "ui/toolkit/ui_thread_queue.h"

namespace qel::ui {
namespace {

constexpr int kDeadlineMs = 10000;

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    settingsFile_ = dir_.path() / "Set.ini";
    std::filesystem::copy_file(test::sourceDir() / "res" / "Set.ini", settingsFile_);
    backend_ = std::make_shared<sim::MemoryBackend>();
    session_ = test::inProcessSession(test::sourceDir(), backend_);
  }
  void TearDown() override {
    window_.reset();
    hub_.reset();
  }

  sim::MemoryBackend::Device plugKeyboardAndMouse() {
    auto keyboard = backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb");
    keyboard.memory->setStatus(1, 0x16);  // 22 %: low
    backend_->addDevice(sim::DeviceKind::Mouse, 0x3151, 0x5023, "QEL M7 Mouse", "mouse");
    return keyboard;
  }

  MainWindowSetup setup(const std::filesystem::path& programFolder) const {
    MainWindowSetup setup;
    setup.programFolder = programFolder;
    setup.settingsFile = settingsFile_;
    setup.session = session_.get();
    setup.watchBus = false;
    setup.settleDelay = std::chrono::milliseconds(0);
    // Pages that only count what reaches them.
    setup.makePage = [](shell::Page which, const DevicePageServices& services) -> std::unique_ptr<DevicePage> {
      const char* layout = which == shell::Page::Keyboard ? "KBKey.xml"
                           : which == shell::Page::Mouse  ? "mousekey.xml"
                                                          : "tab_mac.xml";
      return std::make_unique<PlaceholderPage>(*services.window, QLatin1String(layout));
    };
    return setup;
  }

  PlaceholderPage* keyboardPage() const { return dynamic_cast<PlaceholderPage*>(window_->keyboardPage()); }
  PlaceholderPage* mousePage() const { return dynamic_cast<PlaceholderPage*>(window_->mousePage()); }

  // Creates and shows the window; waits for "windowinit" to have run.
  void start() {
    window_ = std::make_unique<CQelMainWnd>(*hub_, setup(test::sourceDir()));
    QString error;
    ASSERT_TRUE(window_->create(&error)) << error.toStdString();
    window_->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->homePage().cardCount() > 0; }, kDeadlineMs));
    // The devices are found on the discovery worker after "windowinit".
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->core().firstScanShown(); }, kDeadlineMs));
    // The keyboard page opened at start has heard that its configuration is loaded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->keyboardPage() && keyboardPage()->deviceConfigCount() == 1; },
                                kDeadlineMs));
    ASSERT_TRUE(pollsAnswered());
  }

  // The message box the window shows (deadline 10 s); null when none came.
  QMessageBox* waitForMessageBox() const {
    QMessageBox* box = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<QMessageBox*>(top); shown && shown->isVisible()) box = shown;
          }
          return box != nullptr;
        },
        kDeadlineMs);
    return box;
  }

  // The status polls' answers come from their worker through the hub.
  bool pollsAnswered() {
    return QTest::qWaitFor([&] { return !window_->core().pollsOut(); }, kDeadlineMs);
  }
  void poll(int message) {
    ASSERT_TRUE(hub_->post(window_->windowId(), {message, 0, 0, {}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub_->waitForPending(1, std::chrono::milliseconds(0)); }, kDeadlineMs));
    ASSERT_TRUE(pollsAnswered());
  }

  template <class Control>
  Control* control(const char* name) const {
    return window_->findChild<Control*>(QLatin1String(name));
  }

  // The home page's list is rebuilt on every change: the first control of the name
  // that is not on its way out.
  template <class Control>
  Control* shownControl(const char* name) const {
    for (auto* found : window_->findChildren<Control*>(QLatin1String(name))) {
      if (!found->isHidden()) return found;
    }
    return nullptr;
  }

  test::TempDir dir_;
  std::filesystem::path settingsFile_;
  std::shared_ptr<sim::MemoryBackend> backend_;
  std::unique_ptr<DeviceSession> session_;
  std::unique_ptr<QtMessageHub> hub_ = std::make_unique<QtMessageHub>();
  std::unique_ptr<CQelMainWnd> window_;
};

TEST_F(MainWindowTest, StartsWithTheCableKeyboardAndShowsItsState) {
  plugKeyboardAndMouse();
  start();
  EXPECT_EQ(window_->size(), QSize(990, 690));
  // The title is the language's window name.
  const LanguageTexts texts = LanguageTexts::load(test::sourceDir(), AppSettings(settingsFile_).language());
  EXPECT_EQ(window_->windowTitle().toStdString(), texts.windowName());
  EXPECT_EQ(window_->core().selectedEntry(), 1);
  EXPECT_EQ(control<QLabel>("battery_Text")->text(), QStringLiteral("22%"));
  EXPECT_EQ(control<QProgressBar>("battery_progress")->value(), 22);
  EXPECT_TRUE(control<QProgressBar>("battery_progress")
                  ->styleSheet()
                  .contains(control<QProgressBar>("battery_progress2")->property("foreColor").toString()));
  EXPECT_FALSE(control<QLabel>("connect_state")->pixmap().isNull());
  EXPECT_TRUE(control<QWidget>("in_charge")->isHidden());  // a cable reply carries no charging flag
  EXPECT_TRUE(control<QWidget>("mainwnd_red_point")->isHidden());
  EXPECT_EQ(window_->homePage().cardCount(), 3);
  EXPECT_TRUE(window_->core().timerRunning(timer::kKeyboardStatus));
  EXPECT_TRUE(hub_->isTimerActive(window_->windowId(), timer::kKeyboardStatus));
  // The keyboard page was opened for the selected device and told its configuration is loaded.
  ASSERT_NE(window_->keyboardPage(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return keyboardPage()->deviceConfigCount() == 1; }, kDeadlineMs));
  EXPECT_EQ(keyboardPage()->deviceFolder(), std::filesystem::path("./res/KeyboardDock/K87"));
}

TEST_F(MainWindowTest, ClickingADeviceOpensItsPage) {
  plugKeyboardAndMouse();
  start();
  auto* mouseButton = control<QToolButton>("dev_2");
  ASSERT_NE(mouseButton, nullptr);
  QTest::mouseClick(mouseButton, Qt::LeftButton);
  EXPECT_EQ(window_->currentPage(), shell::Page::Mouse);
  ASSERT_NE(window_->mousePage(), nullptr);
  EXPECT_TRUE(window_->mousePage()->loaded());
  EXPECT_TRUE(QTest::qWaitFor([&] { return mousePage()->deviceConfigCount() == 1; }, kDeadlineMs));
  EXPECT_EQ(mousePage()->deviceFolder(), std::filesystem::path("./res/MouseDock/M7"));
}

TEST_F(MainWindowTest, TheStatusCardShowsTheDeviceWhosePageIsOpen) {
  plugKeyboardAndMouse();  // the keyboard at 22 %, the mouse at 80 %
  start();
  ASSERT_EQ(control<QLabel>("battery_Text")->text(), QStringLiteral("22%"));
  QTest::mouseClick(control<QPushButton>("btn_mouse_main"), Qt::LeftButton);
  ASSERT_TRUE(pollsAnswered());
  EXPECT_EQ(control<QLabel>("battery_Text")->text(), QStringLiteral("80%"));
  EXPECT_EQ(control<QProgressBar>("battery_progress")->value(), 80);
  // The keyboard's own poll no longer takes the card back.
  ASSERT_TRUE(hub_->post(window_->windowId(), {msg::kKeyboardPoll, 1, 0, {}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hub_->waitForPending(1, std::chrono::milliseconds(0)); }, kDeadlineMs));
  ASSERT_TRUE(pollsAnswered());
  QApplication::processEvents();
  EXPECT_EQ(control<QLabel>("battery_Text")->text(), QStringLiteral("80%"));

  QTest::mouseClick(control<QPushButton>("btn_kb_main"), Qt::LeftButton);
  ASSERT_TRUE(pollsAnswered());
  EXPECT_EQ(control<QLabel>("battery_Text")->text(), QStringLiteral("22%"));
}

TEST_F(MainWindowTest, TheStatusCardSaysWhenItsDeviceStopsAnswering) {
  auto keyboard = plugKeyboardAndMouse();
  start();
  const LanguageTexts texts = LanguageTexts::load(test::sourceDir(), AppSettings(settingsFile_).language());
  const QString notResponding = QString::fromStdString(texts.text("NotResponding"));
  ASSERT_FALSE(notResponding.isEmpty());
  const QString linked = control<QLabel>("status_link")->text();
  ASSERT_NE(linked, notResponding);

  sim::Faults silent;
  silent.dropReplies = 1000;
  keyboard.memory->setFaults(silent);
  poll(msg::kKeyboardPoll);
  EXPECT_EQ(control<QLabel>("status_link")->text(), notResponding);
  EXPECT_EQ(control<QLabel>("battery_Text")->text(), QStringLiteral("22%"));  // the last reading stays

  keyboard.memory->setFaults({});
  poll(msg::kKeyboardPoll);
  EXPECT_EQ(control<QLabel>("status_link")->text(), linked);
}

// The status card and the keyboard's home card say the same about one reply: whether
// the keyboard is online (behind the receiver, status 0 is "Offline" on both) and
// whether it charges (never on its cable), and keep saying it poll after poll.
struct LinkRow {
  const char* what;
  std::uint16_t productId;
  const char* product;
  std::size_t card;
  std::uint8_t status, battery;
  const char* link;   // the text id of the status card's link
  const char* state;  // the home card's
  bool charging;
};

class MainWindowLinkTest : public MainWindowTest, public testing::WithParamInterface<LinkRow> {};

TEST_P(MainWindowLinkTest, BothCardsShowOneOnlineStateAndChargingMark) {
  const LinkRow& row = GetParam();
  auto keyboard = backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, row.productId, row.product, "kb");
  keyboard.memory->setStatus(row.status, row.battery);
  start();
  const LanguageTexts texts = LanguageTexts::load(test::sourceDir(), AppSettings(settingsFile_).language());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "after start" : "after another poll");
    auto* button = shownControl<QToolButton>(QByteArray("dev_" + QByteArray::number(qulonglong(row.card))).data());
    ASSERT_NE(button, nullptr);
    auto* card = button->parentWidget();
    const QString cardBattery = card->findChild<QLabel*>(QStringLiteral("device_battery_text"))->text();
    EXPECT_EQ(control<QLabel>("status_link")->text().toStdString(), texts.text(row.link));
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("device_state"))->text().toStdString(), texts.text(row.state));
    EXPECT_EQ(!control<QWidget>("in_charge")->isHidden(), row.charging);
    EXPECT_EQ(cardBattery.contains(QStringLiteral("⚡")), row.charging) << cardBattery.toStdString();
    // Both read the level the same way.
    EXPECT_EQ(QString(cardBattery).remove(QStringLiteral(" ⚡")), control<QLabel>("battery_Text")->text());
    poll(msg::kKeyboardPoll);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, MainWindowLinkTest,
                         testing::Values(LinkRow{"receiver, device off", 0x4016, "QEL 2.4G Receiver", 1, 0, 0xE4,
                                                 "StateOffline", "StateOffline", false},
                                         LinkRow{"receiver, device charging", 0x4016, "QEL 2.4G Receiver", 1, 1, 0xE4,
                                                 "LinkReceiver", "StateConnected", true},
                                         LinkRow{"cable, battery bit 7 set", 0x4015, "QEL K87 Keyboard", 0, 1, 0xD6,
                                                 "LinkUsb", "StateConnected", false}),
                         [](const testing::TestParamInfo<LinkRow>& info) {
                           std::string name = info.param.what;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST_F(MainWindowTest, NavigationButtonsAndCardsShowWhatTheLogicChose) {
  plugKeyboardAndMouse();
  start();
  // Cards in catalogue order: the cable keyboard and the mouse are present, the receiver is not.
  const auto links = window_->findChildren<QLabel*>(QStringLiteral("device_connection"));
  ASSERT_EQ(links.size(), 3);
  EXPECT_FALSE(links[0]->pixmap().isNull());
  EXPECT_TRUE(links[1]->isHidden());
  EXPECT_FALSE(links[2]->pixmap().isNull());

  QTest::mouseClick(control<QPushButton>("btn_mouse_main"), Qt::LeftButton);
  EXPECT_EQ(window_->currentPage(), shell::Page::Mouse);
  EXPECT_TRUE(control<QPushButton>("btn_mouse_main")->isChecked());
  EXPECT_EQ(mousePage()->deviceFolder(), std::filesystem::path("./res/MouseDock/M7"));

  QTest::mouseClick(control<QPushButton>("btn_kb_main"), Qt::LeftButton);
  EXPECT_EQ(window_->currentPage(), shell::Page::Keyboard);
  EXPECT_TRUE(control<QPushButton>("btn_kb_main")->isChecked());
  EXPECT_EQ(keyboardPage()->deviceFolder(), std::filesystem::path("./res/KeyboardDock/K87"));
}

// Two units of one model: the card offers both, names the one in use, and a choice
// moves commands to the other unit.
TEST_F(MainWindowTest, TheCardChoosesWhichOfTwoUnitsIsUsed) {
  backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb");
  auto second = backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb-2");
  start();
  auto* units = shownControl<QComboBox>("dev_unit_0");
  ASSERT_NE(units, nullptr);
  ASSERT_EQ(units->count(), 2);
  EXPECT_EQ(units->currentText(), QStringLiteral("KB"));
  EXPECT_EQ(shownControl<QLabel>("device_name")->text(), QStringLiteral("QEL K87 Keyboard (KB)"));
  EXPECT_EQ(shownControl<QComboBox>("dev_unit_2"), nullptr) << "one mouse: nothing to choose";

  units->setCurrentIndex(1);
  emit units->activated(1);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto* now = shownControl<QComboBox>("dev_unit_0");
        return now && now != units && now->currentText() == QStringLiteral("KB-2");
      },
      kDeadlineMs));
  EXPECT_EQ(shownControl<QLabel>("device_name")->text(), QStringLiteral("QEL K87 Keyboard (KB-2)"));
  const std::size_t before = second.memory->packetCount();
  poll(msg::kKeyboardPoll);
  EXPECT_GT(second.memory->packetCount(), before) << "the status poll went to the chosen unit";
}

TEST_F(MainWindowTest, MessagesDuringASkinSwitchReachTheReloadedPage) {
  plugKeyboardAndMouse();
  start();
  // A worker's message is on its way while the skin switch replaces every control.
  ASSERT_TRUE(hub_->post(window_->windowId(), {msg::kDeviceConfig, 1, 1, {}}));
  window_->core().switchSkin();
  EXPECT_TRUE(keyboardPage()->loaded());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hub_->waitForPending(1, std::chrono::milliseconds(0)); }, kDeadlineMs));
  QApplication::processEvents();
  // Both messages (the stale one and the switch's own) reach the page, after the first opening's.
  EXPECT_EQ(keyboardPage()->deviceConfigCount(), 3);
  EXPECT_EQ(AppSettings(settingsFile_).resPath(), "res/res_black");
  window_->core().switchSkin();
  EXPECT_EQ(AppSettings(settingsFile_).resPath(), "res/res_default");
}

TEST_F(MainWindowTest, MalformedLayoutsNameTheFile) {
  const test::TempDir program;
  std::filesystem::create_directories(program.path() / "res");
  std::filesystem::copy_file(settingsFile_, program.path() / "res" / "Set.ini");
  struct Case {
    const char* mainWnd;
    const char* home;
    const char* named;
  };
  const Case cases[] = {
      {"<ui version=\"4.0\"><widget class=\"QWidget\" name=\"MainWnd\">", nullptr, "MainWnd.ui"},  // cut short
      {"not markup at all", nullptr, "MainWnd.ui"},
      {"<ui version=\"4.0\"><widget class=\"NoSuchControl\" name=\"MainWnd\"/></ui>", nullptr, "MainWnd.ui"},
      {"<ui version=\"4.0\"><widget class=\"QWidget\" name=\"MainWnd\"><widget class=\"CustomContainer\" "
       "name=\"home_container\"><property name=\"source\" stdset=\"0\"><string>Home.xml</string></property>"
       "</widget></widget></ui>",
       "<ui><widget", "Home.ui"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mainWnd);
    program.write("res/res_default/MainWnd.ui", c.mainWnd);
    if (c.home) program.write("res/res_default/Home.ui", c.home);
    MainWindowSetup broken = setup(program.path());
    broken.settingsFile = program.path() / "res" / "Set.ini";
    CQelMainWnd window(*hub_, broken);
    QString error;
    EXPECT_FALSE(window.create(&error));
    EXPECT_TRUE(error.contains(QLatin1String(c.named))) << error.toStdString();
  }
}

TEST_F(MainWindowTest, ADamagedFileMetAnywhereIsShownOnceWithItsCopy) {
  FileNotices::instance().clear();
  plugKeyboardAndMouse();
  start();
  // A worker meets a damaged file after start-up.
  const auto damaged = dir_.write("Profile0.json", "{\"KBconfig\": {");
  std::thread worker([&] { reportUnreadableFile(damaged, "not valid JSON"); });
  worker.join();
  QMessageBox* box = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (box = window_->findChild<QMessageBox*>(QStringLiteral("fileNotice"))) && box->isVisible(); },
      kDeadlineMs));
  const LanguageTexts texts = LanguageTexts::load(test::sourceDir(), AppSettings(settingsFile_).language());
  EXPECT_TRUE(box->text().startsWith(QString::fromStdString(texts.text("FileKeptAside"))));
  EXPECT_TRUE(box->text().contains(QString::fromStdString(damaged.string())));
  std::vector<std::filesystem::path> copies;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    if (entry.path().extension() == ".unreadable") copies.push_back(entry.path());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(box->text().contains(QString::fromStdString(copies[0].string())));
  box->accept();
  // Met again, the same damage leaves nothing more to tell.
  reportUnreadableFile(damaged, "not valid JSON");
  EXPECT_TRUE(FileNotices::instance().take().empty());
  FileNotices::instance().clear();
}

TEST_F(MainWindowTest, ASecondCopyBringsTheFirstToTheFront) {
  plugKeyboardAndMouse();
  start();
  window_->hide();
  const test::TempDir runtime;
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
  QPointer<CQelMainWnd> target = window_.get();
  // The knock comes on the listener's thread; the program hands it over the same way.
  UiThreadQueue fromOtherCopies;
  SingleInstance first(
      "CQelMainWnd-test",
      [&] {
        fromOtherCopies.post([target] {
          if (target) target->bringToFront();
        });
      },
      runtime.path());
  ASSERT_TRUE(first.isPrimary());
  SingleInstance second(
      "CQelMainWnd-test", [] {}, runtime.path());
  EXPECT_FALSE(second.isPrimary());
  EXPECT_TRUE(second.showRequestDelivered());
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_->isVisible(); }, kDeadlineMs));
}

// A hidden start, a close and a panel that goes away never leave the window out of
// reach: it is hidden only while its icon sits in a notification area, and the icon
// follows an area that appears late.
TEST_F(MainWindowTest, TheWindowIsHiddenOnlyWhileItsIconIsInANotificationArea) {
  ini::writeString(settingsFile_, "Set", "AutomaticallyOpenEn", "1");
  ini::writeString(settingsFile_, "Set", "AutomaticallyHideEn", "1");
  ini::writeString(settingsFile_, "CloseConfig", "Remind", "0");
  plugKeyboardAndMouse();
  bool area = false;  // the session's panel starts after the program
  window_ = std::make_unique<CQelMainWnd>(*hub_, [&] {
    auto s = setup(test::sourceDir());
    s.commandLine = "-silent";
    s.notificationArea = [&area] { return area; };
    return s;
  }());
  ASSERT_TRUE(window_->create());
  window_->show();
  // Started hidden with no area: on the task bar, minimised.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_->isMinimized(); }, kDeadlineMs));
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(window_->trayShown());

  window_->bringToFront();
  QTest::mouseClick(control<QWidget>("btn_close"), Qt::LeftButton);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(window_->isMinimized());

  area = true;  // the panel comes up: the icon goes in, and closing now hides
  window_->tray().checkArea();
  EXPECT_TRUE(window_->trayShown());
  window_->bringToFront();
  QTest::mouseClick(control<QWidget>("btn_close"), Qt::LeftButton);
  EXPECT_FALSE(window_->isVisible());

  area = false;  // the panel goes away while the window is hidden in it
  window_->tray().checkArea();
  EXPECT_FALSE(window_->trayShown());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(window_->isMinimized());
}

TEST_F(MainWindowTest, ClosePopupChoicesReachTheSettingsAndTheWindow) {
  plugKeyboardAndMouse();
  start();  // shipped: Remind=1, so the close button asks
  QTest::mouseClick(control<QWidget>("btn_close"), Qt::LeftButton);
  QWidget* popup = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
          if (top->objectName() == QLatin1String("CloseWnd") && top->isVisible()) popup = top;
        }
        return popup != nullptr;
      },
      kDeadlineMs));
  EXPECT_TRUE(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(popup->windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_EQ(popup->windowModality(), Qt::ApplicationModal);
  popup->findChild<QAbstractButton*>(QStringLiteral("NotRemindAgain"))->click();
  QTest::mouseClick(popup->findChild<QAbstractButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
  // 2073 twice and 2074: remind off, minimise (no notification area offscreen: to the task bar).
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_->isMinimized(); }, kDeadlineMs));
  EXPECT_EQ(AppSettings(settingsFile_).remind(), 0);
  EXPECT_EQ(AppSettings(settingsFile_).closeOption(), 0);
  EXPECT_EQ(window_->core().remind(), 0);
}

TEST_F(MainWindowTest, MessagesComeInFramelessBoxesStyledLikeTheWindow) {
  plugKeyboardAndMouse();
  start();
  window_->showMessage(shell::kBluetoothFailureTextId);
  QMessageBox* box = waitForMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->text().isEmpty());
  EXPECT_NE(box->text(), QString::fromLatin1(shell::kBluetoothFailureTextId));
  // Its button speaks the window's language too.
  const LanguageTexts texts = LanguageTexts::load(test::sourceDir(), window_->core().language());
  ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
  EXPECT_EQ(box->button(QMessageBox::Ok)->text().toStdString(), texts.text("MessageOK"));
  EXPECT_TRUE(box->windowFlags().testFlag(Qt::FramelessWindowHint));
  // Without the desktop's title bar the title is the box's own header, whole.
  auto* title = box->findChild<QLabel*>(QStringLiteral("msgbox_title"));
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->isVisible());
  EXPECT_EQ(title->text(), box->windowTitle());
  EXPECT_FALSE(title->text().isEmpty());
  EXPECT_GE(title->width(), title->sizeHint().width());
  EXPECT_EQ(box->windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_EQ(box->styleSheet(), window_->styleSheet());
  box->close();
}

// Without its close layout the window asks in a message box of its own: every word of
// it from the language files, re-worded when the language changes while it is open.
TEST_F(MainWindowTest, TheBuiltInCloseQuestionFollowsTheLanguage) {
  const auto program = dir_.path() / "program";
  std::filesystem::create_directories(program / "res");
  std::filesystem::copy(test::sourceDir() / "res", program / "res", std::filesystem::copy_options::recursive);
  const std::string skin = AppSettings(settingsFile_).resPath();
  ASSERT_TRUE(std::filesystem::remove(program / skin / "CloseWnd.ui"));
  window_ = std::make_unique<CQelMainWnd>(*hub_, setup(program));
  QString error;
  ASSERT_TRUE(window_->create(&error)) << error.toStdString();
  window_->show();
  window_->applyLanguage(1);
  window_->showCloseDialog(0, 1);
  QMessageBox* box = waitForMessageBox();
  ASSERT_NE(box, nullptr);
  const auto words = [&box] {
    QStringList shown{box->text()};
    for (QAbstractButton* button : box->buttons()) shown << button->text();
    shown.sort();
    shown << box->checkBox()->text();
    return shown;
  };
  const auto expected = [&program](int language) {
    const LanguageTexts texts = LanguageTexts::load(program, language);
    QStringList shown;
    for (const char* id : {"CloseAsk", "Minimize", "Exit", "MessageCancel"}) {
      shown << QString::fromStdString(texts.text(id));
    }
    shown.sort();
    shown << QString::fromStdString(texts.text("NotRemindAgain"));
    return shown;
  };
  EXPECT_EQ(words(), expected(1));
  window_->applyLanguage(4);
  QCoreApplication::processEvents();  // Qt's own buttons hear of the language through the event loop
  EXPECT_EQ(words(), expected(4));
  EXPECT_NE(expected(4), expected(1));
  box->close();
}

// The header's version button and the settings button open their windows, once each.
TEST_F(MainWindowTest, HeaderButtonsOpenTheVersionAndSettingsWindows) {
  plugKeyboardAndMouse();
  start();
  const auto visibleWindows = [](const char* name) {
    QWidgetList shown;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->objectName() == QLatin1String(name) && top->isVisible()) shown << top;
    }
    return shown;
  };
  for (const auto& [button, name] : {std::pair{"modal_popwnd_btn", "SoftVersion"}, {"btn_setting", "setting"}}) {
    QTest::mouseClick(control<QWidget>(button), Qt::LeftButton);
    QTest::mouseClick(control<QWidget>(button), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWindows(name).size() == 1; }, kDeadlineMs)) << name;
    for (QWidget* shown : visibleWindows(name)) {
      // The skin draws its title bar: no desktop frame, still a window-modal dialog of the main window.
      EXPECT_TRUE(shown->windowFlags().testFlag(Qt::FramelessWindowHint)) << name;
      EXPECT_EQ(shown->windowFlags() & Qt::WindowType_Mask, Qt::Dialog) << name;
      EXPECT_EQ(shown->windowModality(), Qt::WindowModal) << name;
      EXPECT_EQ(shown->parentWidget(), window_.get()) << name;
      shown->close();  // it is modal
    }
  }
}

// 2039 from the settings window: the main window, its pages and the open windows change language.
TEST_F(MainWindowTest, ALanguageChangeReachesEveryOpenWindow) {
  plugKeyboardAndMouse();
  start();
  QTest::mouseClick(control<QWidget>("btn_setting"), Qt::LeftButton);
  QWidget* settings = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
          if (top->objectName() == QLatin1String("setting") && top->isVisible()) settings = top;
        }
        return settings != nullptr;
      },
      kDeadlineMs));
  for (const auto& [code, devices] : {std::pair{"lan_de", "Geräte"}, {"lan_en", "Devices"}}) {
    ASSERT_TRUE(
        hub_->post(window_->windowId(), {msg::kChangeLanguage, 0, 0, std::make_shared<const std::string>(code)}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return control<QAbstractButton>("btn_home")->text() == QString::fromUtf8(devices); }, kDeadlineMs))
        << code;
    const auto titles = settings->findChildren<QLabel*>();
    const bool translated = std::any_of(titles.begin(), titles.end(), [&](const QLabel* label) {
      return label->property("textId").toString() == QLatin1String("Setting") &&
             label->text() ==
                 (std::string(code) == "lan_de" ? QStringLiteral("Einstellungen") : QStringLiteral("Settings"));
    });
    EXPECT_TRUE(translated) << code;
  }
  EXPECT_EQ(AppSettings(settingsFile_).language(), 1);
  settings->close();
}

// What the window's own code writes (the status card, the home cards, the header's tool
// tips, the Bluetooth message) comes from the language files and follows a language
// change; a device's name is data and stays as it is.
struct ShownTexts {
  const char* code;
  const char* noDevice;
  const char* cable;
  const char* offline;
  const char* connected;
  const char* absent;
  const char* keyboardKind;
  const char* mouseKind;
  const char* closeTip;
  const char* chargingTip;
  const char* bluetoothFailure;
};

constexpr ShownTexts kShownTexts[] = {
    {"lan_de", "Kein Gerät", "USB-Kabel", "Offline", "Verbunden", "Nicht verbunden", "TASTATUR", "MAUS", "Schließen",
     "Lädt", "Bluetooth-Verbindung fehlgeschlagen. Bitte das Programm neu starten."},
    {"lan_cn", "无设备", "USB 有线", "离线", "已连接", "未连接", "键盘", "鼠标", "关闭", "充电中",
     "蓝牙连接失败，重启软件"},
    {"lan_en", "No device", "USB cable", "Offline", "Connected", "Not connected", "KEYBOARD", "MOUSE", "Close",
     "Charging", "Bluetooth connection failed. Please restart the program."},
};

class MainWindowLanguageTest : public MainWindowTest {
 protected:
  void changeLanguage(const char* code) {
    ASSERT_TRUE(
        hub_->post(window_->windowId(), {msg::kChangeLanguage, 0, 0, std::make_shared<const std::string>(code)}));
    const QString devices =
        QString::fromStdString(LanguageTexts::load(test::sourceDir(), languageIndexOfCode(code)).text("NavDevices"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return control<QAbstractButton>("btn_home")->text() == devices; }, kDeadlineMs))
        << code;
  }
  QString cardText(std::size_t card, const char* name) const {
    auto* button = shownControl<QToolButton>(QByteArray("dev_" + QByteArray::number(qulonglong(card))).data());
    if (!button) return QStringLiteral("<no card %1>").arg(card);
    return button->parentWidget()->findChild<QLabel*>(QLatin1String(name))->text();
  }
};

TEST_F(MainWindowLanguageTest, TheStatusCardAndHomeCardsOfADeviceOnItsCableFollowTheLanguage) {
  plugKeyboardAndMouse();
  start();
  const QString deviceName = control<QLabel>("status_device")->text();
  ASSERT_FALSE(deviceName.isEmpty());
  for (const ShownTexts& row : kShownTexts) {
    SCOPED_TRACE(row.code);
    changeLanguage(row.code);
    EXPECT_EQ(control<QLabel>("status_device")->text(), deviceName);  // a name, not a text of the language
    EXPECT_EQ(control<QLabel>("status_link")->text(), QString::fromUtf8(row.cable));
    EXPECT_EQ(cardText(0, "device_kind"), QString::fromUtf8(row.keyboardKind));
    EXPECT_EQ(cardText(0, "device_state"), QString::fromUtf8(row.connected));
    EXPECT_EQ(cardText(1, "device_state"), QString::fromUtf8(row.absent));  // the receiver is not plugged in
    EXPECT_EQ(cardText(2, "device_kind"), QString::fromUtf8(row.mouseKind));
    EXPECT_EQ(control<QWidget>("btn_close")->toolTip(), QString::fromUtf8(row.closeTip));
    EXPECT_EQ(control<QWidget>("in_charge")->toolTip(), QString::fromUtf8(row.chargingTip));
    // A poll in the new language writes the same texts again.
    poll(msg::kKeyboardPoll);
    EXPECT_EQ(control<QLabel>("status_link")->text(), QString::fromUtf8(row.cable));
  }
}

TEST_F(MainWindowLanguageTest, AKeyboardBehindItsReceiverShowsOfflineInEachLanguage) {
  auto keyboard = backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4016, "QEL 2.4G Receiver", "kb");
  keyboard.memory->setStatus(0, 0xE4);
  start();
  for (const ShownTexts& row : kShownTexts) {
    SCOPED_TRACE(row.code);
    changeLanguage(row.code);
    EXPECT_EQ(control<QLabel>("status_link")->text(), QString::fromUtf8(row.offline));
    EXPECT_EQ(cardText(1, "device_state"), QString::fromUtf8(row.offline));
    poll(msg::kKeyboardPoll);
    EXPECT_EQ(control<QLabel>("status_link")->text(), QString::fromUtf8(row.offline));
    EXPECT_EQ(cardText(1, "device_state"), QString::fromUtf8(row.offline));
  }
}

TEST_F(MainWindowLanguageTest, WithoutADeviceTheStatusCardSaysSoInEachLanguage) {
  window_ = std::make_unique<CQelMainWnd>(*hub_, setup(test::sourceDir()));
  QString error;
  ASSERT_TRUE(window_->create(&error)) << error.toStdString();
  window_->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_->core().firstScanShown(); }, kDeadlineMs));
  for (const ShownTexts& row : kShownTexts) {
    SCOPED_TRACE(row.code);
    changeLanguage(row.code);
    EXPECT_EQ(control<QLabel>("status_device")->text(), QString::fromUtf8(row.noDevice));
    EXPECT_EQ(cardText(0, "device_state"), QString::fromUtf8(row.absent));
    EXPECT_EQ(cardText(0, "device_kind"), QString::fromUtf8(row.keyboardKind));
  }
}

TEST_F(MainWindowLanguageTest, TheBluetoothFailureMessageIsInTheLanguageAndFollowsIt) {
  plugKeyboardAndMouse();
  start();
  changeLanguage("lan_de");
  for (int i = 0; i < shell::kBluetoothFailuresShown; ++i) {
    ASSERT_TRUE(
        hub_->post(window_->windowId(), {msg::kBluetoothEvent, 0, 3, std::make_shared<const std::string>("failed")}));
  }
  QMessageBox* box = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (auto* each : window_->findChildren<QMessageBox*>()) {
          if (each->isVisible()) box = each;
        }
        return box != nullptr;
      },
      kDeadlineMs));
  EXPECT_EQ(box->text(), QString::fromUtf8(kShownTexts[0].bluetoothFailure));
  for (const ShownTexts& row : kShownTexts) {
    SCOPED_TRACE(row.code);
    changeLanguage(row.code);
    EXPECT_EQ(box->text(), QString::fromUtf8(row.bluetoothFailure));
  }
  box->close();
}

// The macro page builds its controls only when first shown: a language chosen before
// that must still be what they show, and the skin's sheet must style them.
TEST_F(MainWindowTest, APageBuiltAfterALanguageChangeShowsTheNewLanguage) {
  plugKeyboardAndMouse();
  start();
  ASSERT_NE(window_->macroPage(), nullptr);
  ASSERT_FALSE(window_->macroPage()->loaded());
  ASSERT_TRUE(
      hub_->post(window_->windowId(), {msg::kChangeLanguage, 0, 0, std::make_shared<const std::string>("lan_de")}));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return control<QAbstractButton>("btn_home")->text() == QString::fromUtf8("Geräte"); }, kDeadlineMs));
  EXPECT_FALSE(window_->macroPage()->loaded());
  QTest::mouseClick(control<QWidget>("btn_macro_main"), Qt::LeftButton);
  ASSERT_TRUE(window_->macroPage()->loaded());
  EXPECT_EQ(window_->currentPage(), shell::Page::Macro);
  QLabel* groups = nullptr;
  for (QLabel* label : window_->findChildren<QLabel*>()) {
    if (label->property("textId").toString() == QLatin1String("MacroGroups")) groups = label;
  }
  ASSERT_NE(groups, nullptr);
  EXPECT_EQ(groups->text(), QStringLiteral("Makrogruppen"));
}

// The skin's style sheet is on the window once, before its controls are made: none of
// them carries a copy, and none is restyled while the window is created.
TEST_F(MainWindowTest, TheSkinsStyleSheetIsOnTheWindowOnly) {
  struct StyleChanges : QObject {
    QHash<QObject*, int> count;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::StyleChange && watched->isWidgetType()) ++count[watched];
      return false;
    }
  } changes;
  window_ = std::make_unique<CQelMainWnd>(*hub_, setup(test::sourceDir()));
  qApp->installEventFilter(&changes);
  QString error;
  const bool created = window_->create(&error);
  qApp->removeEventFilter(&changes);
  ASSERT_TRUE(created) << error.toStdString();
  EXPECT_FALSE(window_->styleSheet().isEmpty());
  QStringList restyled, withSheet;
  // A control under one with a sheet of its own (a scroll area, say) is styled again when
  // that sheet is set, after the control is made: that is the layout's doing.
  const auto ownSheetAbove = [&](QWidget* control) {
    for (QWidget* at = control; at && at != window_.get(); at = at->parentWidget()) {
      if (!at->styleSheet().isEmpty()) return true;
    }
    return false;
  };
  for (QWidget* control : window_->findChildren<QWidget*>()) {
    if (changes.count.value(control) > 1 && !ownSheetAbove(control))
      restyled << control->objectName() + QLatin1Char(':') + QString::number(changes.count.value(control));
    if (control->styleSheet() == window_->styleSheet()) withSheet << control->objectName();
  }
  EXPECT_TRUE(withSheet.isEmpty()) << withSheet.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(restyled.isEmpty()) << restyled.join(QLatin1Char(' ')).toStdString();
}

TEST_F(MainWindowTest, TrayMenuComesFromItsLayout) {
  plugKeyboardAndMouse();
  start();
  window_->showTrayMenu();
  QMenu* menu = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        menu = window_->findChild<QMenu*>(QStringLiteral("tray_menu"));
        return menu != nullptr;
      },
      kDeadlineMs));
  QStringList names;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) names << action->objectName();
  }
  EXPECT_EQ(names, (QStringList{QStringLiteral("show"), QStringLiteral("exit")}));
  menu->close();
}

}  // namespace
}  // namespace qel::ui
