// The version check as the main window shows it: the red points, the settings
// window's update button and its About tab, against a local update server. The check
// runs on the requester's thread; the window shows what it found.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/language_file.h"
#include "app/settings.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "ui/shell/main_window.h"
#include "ui/shell/placeholder_page.h"
#include "ui/shell/setting_window.h"
#include "ui/support/setting_test_support.h"
#include "ui/toolkit/qt_message_hub.h"
#include "update/update_request.h"

namespace qel::ui {
namespace {

using test::HttpReply;
using test::HttpTestServer;

constexpr int kDeadlineMs = 10000;

const std::string kNewer = R"({"code":200,"data":{"total":2}})";
const std::string kCurrent = R"({"code":200,"data":{"total":0}})";

class MainWindowUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    settingsFile_ = dir_ / "Set.ini";
    std::filesystem::copy_file(test::sourceDir() / "res" / "Set.ini", settingsFile_);
    working_.write(
        "AutoUpdate/res/version/VersionInfo.json",
        R"({"product_name": "QelConfig", "version": "1.4.2", "update_url": ")" + server_.url("/api/") + R"("})");
    texts_ = LanguageTexts::load(test::sourceDir(), AppSettings(settingsFile_).language());
  }
  void TearDown() override {
    window_.reset();
    hub_.reset();
  }

  void setReply(HttpReply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
  }

  // Creates and shows the window; waits for the start-up check to be answered unless told not to.
  void start(bool waitForCheck = true) {
    MainWindowSetup setup;
    setup.programFolder = test::sourceDir();
    setup.installFolder = install_.path();
    setup.settingsFile = settingsFile_;
    setup.watchBus = false;
    setup.makePage = [](shell::Page which, const DevicePageServices& services) -> std::unique_ptr<DevicePage> {
      const char* layout = which == shell::Page::Keyboard ? "KBKey.xml"
                           : which == shell::Page::Mouse  ? "mousekey.xml"
                                                          : "tab_mac.xml";
      return std::make_unique<PlaceholderPage>(*services.window, QLatin1String(layout));
    };
    setup.adjustUpdate = [this](update::UpdateRequestOptions& options) {
      options.folder = working_.path();
      options.http.connectTimeoutMs = 2000;
      options.http.totalTimeoutMs = 5000;
      options.host.processes = [] { return std::vector<update::RunningProcess>{}; };
      options.host.startProgram = [this](const std::filesystem::path& program) {
        std::lock_guard lock(mutex_);
        started_.push_back(program);
        return startSucceeds_;
      };
    };
    window_ = std::make_unique<CQelMainWnd>(*hub_, setup);
    const std::size_t asked = server_.requestedPaths().size();
    QString error;
    ASSERT_TRUE(window_->create(&error)) << error.toStdString();
    window_->show();
    if (waitForCheck) {
      // The start-up check goes out after the window's first paint.
      ASSERT_TRUE(QTest::qWaitFor([&] { return server_.requestedPaths().size() > asked; }, kDeadlineMs));
      ASSERT_TRUE(waitAnswered());
    }
  }
  // While held, the server keeps each request waiting (bounded, so a failing test ends).
  void hold(bool held) {
    std::lock_guard lock(mutex_);
    held_ = held;
    released_.notify_all();
  }
  bool waitAnswered() {
    return QTest::qWaitFor([&] { return !window_->updateRunning(); }, kDeadlineMs);
  }

  SettingWindow* openSettings() {
    QTest::mouseClick(control<QWidget>("btn_setting"), Qt::LeftButton);
    SettingWindow* settings = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String("setting") && top->isVisible()) {
              settings = dynamic_cast<SettingWindow*>(top);
            }
          }
          return settings != nullptr;
        },
        kDeadlineMs);
    return settings;
  }
  template <class Control>
  Control* control(const char* name, QWidget* in = nullptr) const {
    return (in ? in : window_.get())->findChild<Control*>(QLatin1String(name));
  }
  bool shown(const char* name, QWidget* in = nullptr) const {
    auto* point = control<QWidget>(name, in);
    return point && point->isVisible();
  }
  QMessageBox* openBox() const {
    for (auto* box : window_->findChildren<QMessageBox*>()) {
      if (box->isVisible()) return box;
    }
    return nullptr;
  }
  // The text of the update message the main window shows (closed afterwards); empty when none.
  std::string takeBox() {
    QMessageBox* box = openBox();
    if (!box) return {};
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    const std::string text = box->text().toStdString();
    box->done(QMessageBox::Ok);
    return text;
  }
  // Clicks the settings window's update button; waits until the answer shows: a
  // message, or the updater started.
  void clickUpdate(SettingWindow* settings) {
    test::clickButton(control<QAbstractButton>("btn_update", settings));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openBox() || !started().empty(); }, kDeadlineMs));
    ASSERT_TRUE(waitAnswered());
  }
  std::vector<std::filesystem::path> started() {
    std::lock_guard lock(mutex_);
    return started_;
  }

  test::TempDir dir_;
  test::TempDir working_;  // the per-user copy: holds the updater's version file
  test::TempDir install_;  // the installation: holds the updater
  std::filesystem::path settingsFile_;
  LanguageTexts texts_;
  std::mutex mutex_;
  HttpReply reply_{200, kCurrent};
  std::vector<std::filesystem::path> started_;
  bool startSucceeds_ = true;
  bool held_ = false;
  std::condition_variable released_;
  HttpTestServer server_{[this](const std::string&) {
    std::unique_lock lock(mutex_);
    released_.wait_for(lock, std::chrono::milliseconds(kDeadlineMs), [this] { return !held_; });
    return reply_;
  }};
  std::unique_ptr<QtMessageHub> hub_ = std::make_unique<QtMessageHub>();
  std::unique_ptr<CQelMainWnd> window_;
};

// Each answer of the update server, from the start-up check to the update button.
TEST_F(MainWindowUpdateTest, CheckAnswersDriveTheRedPointsAndTheUpdateButton) {
  const std::string failed = texts_.text("UpdateCheckFailed");
  struct Case {
    const char* name;
    HttpReply reply;
    bool newer;
    std::string shown;  // after "btn_update"; empty: the updater starts instead
  } cases[] = {
      {"total 0", {200, kCurrent}, false, texts_.text("UpdateNewest")},
      {"total 2", {200, kNewer}, true, ""},
      {"code 500", {200, R"({"code":500,"data":{"total":2}})"}, false, failed + "\nthe server answered code 500"},
      {"HTTP 404", {404, kNewer}, false, failed + "\nHTTP 404"},
      {"malformed", {200, R"({"code":200,"data":)"}, false, failed + "\nthe reply is not JSON"},
  };
  for (const auto& c : cases) {
    setReply(c.reply);
    start();
    EXPECT_EQ(shown("mainwnd_red_point"), c.newer) << c.name;
    EXPECT_EQ(takeBox(), "") << c.name << ": the start-up check tells nothing";

    SettingWindow* settings = openSettings();
    ASSERT_NE(settings, nullptr) << c.name;

    EXPECT_EQ(shown("setting_red_point", settings), c.newer) << c.name;
    EXPECT_EQ(control<QLabel>("lab_version", settings)->text(), "1.4.2") << c.name;
    test::clickButton(control<QAbstractButton>("opt_about", settings));
    ASSERT_TRUE(waitAnswered()) << c.name;
    EXPECT_EQ(shown("setting_about_red_point", settings), c.newer) << c.name;

    clickUpdate(settings);
    EXPECT_EQ(takeBox(), c.shown) << c.name;
    EXPECT_EQ(started(), c.newer ? std::vector<std::filesystem::path>{install_ / "AutoUpdate" / "AutoUpdate"}
                                 : std::vector<std::filesystem::path>{})
        << c.name;
    window_.reset();
    hub_ = std::make_unique<QtMessageHub>();  // the window shut the last one down
    std::lock_guard lock(mutex_);
    started_.clear();
  }
}

// Choosing the About tab asks again; a newer version found then lights every red point.
TEST_F(MainWindowUpdateTest, AboutTabAsksAgain) {
  start();
  SettingWindow* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(shown("setting_red_point", settings));
  setReply({200, kNewer});
  test::clickButton(control<QAbstractButton>("opt_about", settings));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("setting_about_red_point", settings); }, kDeadlineMs));
  EXPECT_TRUE(shown("setting_red_point", settings));
  EXPECT_TRUE(shown("mainwnd_red_point"));
  EXPECT_EQ(server_.requestedPaths(), (std::vector<std::string>{"/api/QelConfig/1.4.2", "/api/QelConfig/1.4.2"}));
  EXPECT_TRUE(started().empty()) << "a check alone never starts the updater";
  EXPECT_EQ(takeBox(), "");
}

// The update button pressed while the start-up check still waits for the server is
// answered once that check is done, not dropped.
TEST_F(MainWindowUpdateTest, UpdateButtonDuringTheStartUpCheckIsAnswered) {
  hold(true);
  start(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_.requestedPaths().size() == 1; }, kDeadlineMs));
  SettingWindow* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  test::clickButton(control<QAbstractButton>("btn_update", settings));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !settings->isVisible(); }, kDeadlineMs));
  EXPECT_TRUE(window_->updateRunning());
  hold(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return openBox() != nullptr; }, kDeadlineMs));
  ASSERT_TRUE(waitAnswered());
  EXPECT_EQ(takeBox(), texts_.text("UpdateNewest"));
  EXPECT_EQ(server_.requestedPaths().size(), 2u);
}

TEST_F(MainWindowUpdateTest, AnUpdaterThatCannotStartIsTold) {
  setReply({200, kNewer});
  startSucceeds_ = false;
  start();
  clickUpdate(openSettings());
  EXPECT_EQ(takeBox(), texts_.text("UpdaterMissing"));
  EXPECT_EQ(started(), std::vector<std::filesystem::path>{install_ / "AutoUpdate" / "AutoUpdate"});
}

}  // namespace
}  // namespace qel::ui
