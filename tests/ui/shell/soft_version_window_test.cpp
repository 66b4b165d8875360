// The version window with its shipped layouts, driven by real clicks against a local
// HTTP server: no request leaves the machine.

#include "ui/shell/soft_version_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <condition_variable>
#include <map>
#include <mutex>

#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "update/updater_launcher.h"

namespace qel::ui {
namespace {

using test::HttpReply;
using test::HttpTestServer;

// Bounds every wait on the server thread or the event loop, so a hung request fails a test instead
// of blocking it.
constexpr int kDeadlineMs = 10000;

// Every push button both skins must provide, checked by name.
const char* const kButtons[] = {"btn_DownVersion", "btn_IndexVersion", "btn_StartUpdata", "btn_Online",
                                "btn_TempBtn",     "btn_OpenPdf",      "closebtn"};

QString skinFolder(const char* skin) { return QString::fromStdString((test::sourceDir() / "res" / skin).string()); }

TEST(SoftVersionLayout, BothSkinsHoldEveryControl) {
  for (const char* skin : {"res_default", "res_black"}) {
    // An empty context is enough to build the window from a layout; the layout test clicks
    // nothing.
    SoftVersionWindow window({});
    QString error;
    ASSERT_TRUE(window.build(LayoutLoader(skinFolder(skin)), &error)) << skin << ": " << error.toStdString();
    EXPECT_EQ(window.objectName(), QStringLiteral("SoftVersion")) << skin;
    for (const char* name : kButtons) {
      EXPECT_NE(window.findChild<QPushButton*>(QString::fromLatin1(name)), nullptr) << skin << " " << name;
    }
    EXPECT_NE(window.findChild<QLabel*>(QStringLiteral("lab_IndexVersion")), nullptr) << skin;
  }
}

TEST(SoftVersionLayout, TheWindowIsDrawnInTheSkinsDarkColours) {
  const struct {
    const char* skin;
    QRgb ground;
  } rows[] = {{"res_default", qRgb(0x16, 0x18, 0x1d)}, {"res_black", qRgb(0x05, 0x05, 0x05)}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.skin);
    SoftVersionWindow window({});
    QString error;
    ASSERT_TRUE(window.build(LayoutLoader(skinFolder(row.skin)), &error)) << error.toStdString();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.grab().toImage();
    // Inside the border, below the buttons: the window's own ground.
    EXPECT_EQ(QColor(image.pixel(6, image.height() - 6)).name().toStdString(), QColor(row.ground).name().toStdString());
    auto* title = window.findChild<QLabel*>(QStringLiteral("lab_SoftVersionTitle"));
    ASSERT_NE(title, nullptr);
    // Title text lightness above 180 keeps it readable on the dark ground checked above.
    EXPECT_GT(title->palette().color(QPalette::WindowText).lightness(), 180) << "dark text on a dark ground";
  }
}

// Holds a reply until the test lets it go (bounded, so that a failing test still ends).
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool closed = false;
  bool arrived = false;

  // Runs on the server thread: marks the request as arrived, wakes waitArrived, then blocks while
  // closed is true, for at most the deadline.
  void pass() {
    std::unique_lock lock(mutex);
    arrived = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::milliseconds(kDeadlineMs), [this] { return !closed; });
  }
  // Runs on the test thread; returns false if no request arrives within the deadline.
  bool waitArrived() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(kDeadlineMs), [this] { return arrived; });
  }
  // Notifies under the lock so a thread blocked in pass sees the new value at once.
  void setClosed(bool value) {
    std::lock_guard lock(mutex);
    closed = value;
    changed.notify_all();
  }
};

// Runs the window against a local HTTP server whose replies the tests set per path; the program
// folder and the installation folder are separate temporary folders.
class SoftVersionWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // The local version file names 1.0.0 as the installed version and points the server-centre
    // address at the test server.
    program_.write("Version/LocalVersion.json", R"({"LocalVersion": {"CurVersion": "1.0.0", "SeverCenterURL": ")" +
                                                    server_.url("/center/SeverVersion.json") + R"("}})");
    writeSettings(server_.url("/files/setup.run"), "https://docs.example/manual.pdf", server_.url("/online"));
    QString error;
    ASSERT_TRUE(window_.build(LayoutLoader(skinFolder("res_default")), &error)) << error.toStdString();
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }
  // Reopens the gate so a server thread held in pass returns before the server is destroyed,
  // instead of waiting out the deadline.
  void TearDown() override { gate_.setClosed(false); }

  void writeSettings(const std::string& installer, const std::string& document, const std::string& online) {
    program_.write("res/Set.ini", "[Update]\r\nInstallerURL=" + installer + "\r\nDocumentURL=" + document +
                                      "\r\nOnlineCheckURL=" + online + "\r\n");
  }
  // Guarded by mutex_ because the server thread reads replies_ while the test thread writes it.
  void reply(const std::string& path, HttpReply answer) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(answer);
  }

  // Small HTTP limits keep failing requests short. startProgram records the path and really starts
  // it, so its result decides whether quit runs; openDocument only records.
  SoftVersionContext context() {
    SoftVersionContext c;
    c.programFolder = program_.path();
    c.installFolder = install_.path();
    c.texts = LanguageTexts::load(test::sourceDir(), 1);
    c.settingsFile = program_ / "res" / "Set.ini";
    c.http.connectTimeoutMs = 1000;
    c.http.totalTimeoutMs = 3000;
    c.http.maxBodyBytes = 64 * 1024;
    c.installerHttp.connectTimeoutMs = 1000;
    c.installerHttp.stallSeconds = 3;
    c.startProgram = [this](const std::filesystem::path& program) {
      started_.push_back(program);
      return update::startDetached(program);
    };
    c.openDocument = [this](const std::string& address) {
      opened_.push_back(address);
      return true;
    };
    c.quit = [this] { ++quits_; };
    return c;
  }

  void click(const char* name) {
    auto* button = window_.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  bool waitIdle() {
    return QTest::qWaitFor([this] { return !window_.requestsPending(); }, kDeadlineMs);
  }
  // Returns the first visible message box among the window's children, or nullptr when none is
  // shown.
  QMessageBox* openBox() const {
    for (auto* box : window_.findChildren<QMessageBox*>()) {
      if (box->isVisible()) return box;
    }
    return nullptr;
  }
  // The text of the message box the window shows (closed afterwards); empty when none.
  std::string takeBox() {
    QMessageBox* box = openBox();
    if (!box) return {};
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Notice"));
    const std::string text = box->text().toStdString();
    box->done(QMessageBox::Ok);
    return text;
  }
  std::string label() const {
    return window_.findChild<QLabel*>(QStringLiteral("lab_IndexVersion"))->text().toStdString();
  }
  std::vector<std::string> requested(const std::string& path) const {
    std::vector<std::string> hits;
    for (const auto& p : server_.requestedPaths()) {
      if (p == path) hits.push_back(p);
    }
    return hits;
  }

  test::TempDir program_;
  test::TempDir install_;  // the installation, apart from the working folder
  std::mutex mutex_;
  std::map<std::string, HttpReply> replies_;
  Gate gate_;
  // Only the version path passes through the gate; any path without a stored reply gets a 404.
  HttpTestServer server_{[this](const std::string& path) {
    if (path == "/center/SeverVersion.json") gate_.pass();
    std::lock_guard lock(mutex_);
    const auto found = replies_.find(path);
    return found != replies_.end() ? found->second : HttpReply{404, "not here"};
  }};
  std::vector<std::filesystem::path> started_;
  std::vector<std::string> opened_;
  int quits_ = 0;
  // Declared last so the folders, server, and the recorders its lambdas capture are built first.
  // The files are written later in SetUp, so the window reads them only when a button is clicked.
  SoftVersionWindow window_{context()};
};

TEST_F(SoftVersionWindowTest, DownloadedVersionIsComparedWithTheInstalledOne) {
  reply("/center/SeverVersion.json", {200, R"({"SeverVersion": {"MaxVersion": "1.2.0"}})"});
  click("btn_DownVersion");
  ASSERT_TRUE(waitIdle());
  // The downloaded body is stored unchanged as SeverVersion.json in the program folder.
  EXPECT_EQ(program_.read("SeverVersion.json"), R"({"SeverVersion": {"MaxVersion": "1.2.0"}})");
  EXPECT_EQ(window_.currentVersion(), "1.0.0");
  EXPECT_EQ(window_.serverCenterUrl(), server_.url("/center/SeverVersion.json"));

  click("btn_IndexVersion");
  EXPECT_EQ(label(), "Current version 1.0.0, newest version: 1.2.0");
  EXPECT_EQ(window_.newestVersion(), "1.2.0");
  // A successful comparison shows its result in the label and opens no box.
  EXPECT_EQ(takeBox(), "");
}

TEST_F(SoftVersionWindowTest, FailedDownloadKeepsTheEarlierFileAndAMissingFileIsTold) {
  click("btn_IndexVersion");
  EXPECT_EQ(takeBox(), "The file does not exist.");
  EXPECT_EQ(label(), "");

  program_.write("SeverVersion.json", R"({"SeverVersion": {"MaxVersion": "0.9.0"}})");
  // The 404 does not touch the file written just before it, so the comparison still finds 0.9.0.
  click("btn_DownVersion");  // the server answers 404
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(requested("/center/SeverVersion.json").size(), 1u);
  click("btn_IndexVersion");
  EXPECT_EQ(label(), "Current version 1.0.0, newest version: 0.9.0");

  // A file that is no version description changes nothing and shows no box.
  program_.write("SeverVersion.json", "{");
  click("btn_IndexVersion");
  EXPECT_EQ(label(), "Current version 1.0.0, newest version: 0.9.0");
  EXPECT_EQ(takeBox(), "");
}

TEST_F(SoftVersionWindowTest, WindowAnswersWhileARequestWaits) {
  // With the gate closed the version request stays open on the server thread while the test clicks
  // other buttons.
  gate_.setClosed(true);
  reply("/center/SeverVersion.json", {200, R"({"SeverVersion": {"MaxVersion": "2.0.0"}})"});
  click("btn_DownVersion");
  ASSERT_TRUE(gate_.waitArrived());
  EXPECT_TRUE(window_.requestsPending());
  // A second download click while the first request is pending sends nothing, so the server sees
  // one request.
  click("btn_DownVersion");  // the same request is still on its way: ignored
  click("btn_IndexVersion");
  // No version file exists yet, so the window still answers this click while the request waits.
  EXPECT_EQ(takeBox(), "The file does not exist.");
  gate_.setClosed(false);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(requested("/center/SeverVersion.json").size(), 1u);
  click("btn_IndexVersion");
  EXPECT_EQ(label(), "Current version 1.0.0, newest version: 2.0.0");
}

TEST_F(SoftVersionWindowTest, UpgradeStartEndsTheProgramOnlyOnSuccess) {
  // One placed in the working folder (perhaps the user's writable copy) is never run.
  std::filesystem::permissions(program_.write("Upgrade", "#!/bin/sh\nexit 0\n"), std::filesystem::perms::owner_all);
  struct Case {
    const char* name;
    const char* script;  // null: no program
    std::filesystem::perms perms;
    bool starts;
  } cases[] = {
      {"missing from the installation", nullptr, std::filesystem::perms::none, false},
      {"not executable", "#!/bin/sh\nexit 0\n", std::filesystem::perms::owner_read, false},
      {"started", "#!/bin/sh\nexit 0\n", std::filesystem::perms::owner_all, true},
  };
  // The cases depend on their order: the installation folder starts empty, then holds a
  // readable-only script, then the same script made executable.
  for (const auto& c : cases) {
    if (c.script) {
      std::filesystem::permissions(install_.write("Upgrade", c.script), c.perms);
    }
    started_.clear();
    quits_ = 0;
    click("btn_StartUpdata");
    // startProgram is called with the installation path in every case, even when no file is there;
    // quit runs only when the start succeeds.
    EXPECT_EQ(started_, std::vector<std::filesystem::path>{install_ / "Upgrade"}) << c.name;
    EXPECT_EQ(quits_, c.starts ? 1 : 0) << c.name;
    EXPECT_EQ(takeBox(), c.starts ? "" : "Upgrade.exe cannot be found.") << c.name;
  }
}

TEST_F(SoftVersionWindowTest, ConnectivityTest) {
  reply("/online", {204, ""});
  struct Case {
    std::string address;
    const char* shown;
  } cases[] = {
      {server_.url("/online"), "The network is reachable."},
      {server_.url("/nothing-here"), "The network is reachable."},  // an error page is an answer too
      {"http://127.0.0.1:1/", "The network is not reachable."},     // nobody listens
      {"", "The network is reachable."},                            // nothing to ask counts as connected
  };
  for (const auto& c : cases) {
    writeSettings("", "", c.address);
    click("btn_Online");
    ASSERT_TRUE(waitIdle()) << c.address;
    EXPECT_EQ(takeBox(), c.shown) << c.address;
  }
}

TEST_F(SoftVersionWindowTest, InstallerIsDownloadedIntoItsFolder) {
  // A 1300-byte body is saved into the program folder's 123 subfolder under the name taken from
  // the address.
  reply("/files/setup.run", {200, std::string(1300, 'i')});
  click("btn_TempBtn");
  ASSERT_TRUE(waitIdle());
  ASSERT_TRUE(std::filesystem::exists(program_ / "123" / "setup.run"));
  EXPECT_EQ(std::filesystem::file_size(program_ / "123" / "setup.run"), 1300u);
  EXPECT_EQ(takeBox(), "The installer has been saved:\n" + (program_ / "123" / "setup.run").string());

  // An address without a file name, or one the server does not have, leaves the folder
  // as it was, and the user is told.
  struct Case {
    std::string address;
    std::string shown;
  } cases[] = {
      {server_.url("/files/"), "The installer could not be downloaded:\nno file name in the address"},
      {server_.url("/files/other.run"), "The installer could not be downloaded:\nHTTP 404"},
  };
  for (const auto& c : cases) {
    writeSettings(c.address, "", "");
    click("btn_TempBtn");
    ASSERT_TRUE(waitIdle()) << c.address;
    EXPECT_EQ(takeBox(), c.shown) << c.address;
  }
  // After both failures the 123 folder still holds only the earlier setup.run.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(program_ / "123"), {}), 1);
}

// Version texts come from the server's file: markup in them is shown as typed.
TEST_F(SoftVersionWindowTest, ServerTextsAreShownAsPlainText) {
  program_.write("SeverVersion.json", R"({"SeverVersion": {"MaxVersion": "<b>9</b><img src=x>"}})");
  click("btn_IndexVersion");
  auto* label = window_.findChild<QLabel*>(QStringLiteral("lab_IndexVersion"));
  // Plain-text format keeps the label from rendering the server's tags.
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text().toStdString(), "Current version 1.0.0, newest version: <b>9</b><img src=x>");
}

TEST_F(SoftVersionWindowTest, OnlyWebAndFileDocumentsAreOpened) {
  // Only the https and file addresses reach openDocument; an option-like string, a javascript
  // address and an empty one are skipped.
  for (const char* address :
       {"https://docs.example/manual.pdf", "--help", "javascript:alert(1)", "file:///opt/qel/manual.pdf", ""}) {
    writeSettings("", address, "");
    click("btn_OpenPdf");
  }
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://docs.example/manual.pdf", "file:///opt/qel/manual.pdf"}));
}

// The window, its comparison and its messages are in the chosen language and follow a
// change of it; the Chinese texts are those the window always had.
TEST_F(SoftVersionWindowTest, TextsAndMessagesFollowTheLanguage) {
  struct Row {
    int index;
    const char* title;
    const char* compareButton;
    const char* closeTip;
    const char* comparison;
    const char* fileMissing;
    const char* upgraderMissing;
    const char* offline;
    const char* boxTitle;
  } rows[] = {
      {4, "Versionsinfo", "Versionen vergleichen", "Schließen", "Aktuelle Version 1.0.0, neueste Version: 1.2.0",
       "Die Datei existiert nicht.", "Upgrade.exe wurde nicht gefunden.", "Das Netzwerk ist nicht erreichbar.",
       "Hinweis"},
      {0, "版本信息", "比较版本", "关闭", "当前版本1.0.0，最新版本：1.2.0", "文件不存在", "找不到 Upgrade.exe", "无网",
       "提示框"},
      {1, "Version information", "Compare versions", "Close", "Current version 1.0.0, newest version: 1.2.0",
       "The file does not exist.", "Upgrade.exe cannot be found.", "The network is not reachable.", "Notice"},
  };
  // Port 1 has no listener, so every round shows the not-reachable message.
  writeSettings("", "", "http://127.0.0.1:1/");  // nobody listens
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    window_.retranslate(LanguageTexts::load(test::sourceDir(), row.index));
    EXPECT_EQ(window_.windowTitle(), QString::fromUtf8(row.title));
    EXPECT_EQ(window_.findChild<QLabel*>(QStringLiteral("lab_SoftVersionTitle"))->text(), QString::fromUtf8(row.title));
    EXPECT_EQ(window_.findChild<QPushButton*>(QStringLiteral("btn_IndexVersion"))->text(),
              QString::fromUtf8(row.compareButton));
    EXPECT_EQ(window_.findChild<QPushButton*>(QStringLiteral("closebtn"))->toolTip(), QString::fromUtf8(row.closeTip));

    // Removing the file each round makes the comparison show the missing-file box in that round's
    // language.
    std::filesystem::remove(program_ / "SeverVersion.json");
    click("btn_IndexVersion");
    ASSERT_NE(openBox(), nullptr);
    EXPECT_EQ(openBox()->windowTitle(), QString::fromUtf8(row.boxTitle));
    EXPECT_EQ(openBox()->text(), QString::fromUtf8(row.fileMissing));
    openBox()->done(QMessageBox::Ok);

    click("btn_StartUpdata");
    ASSERT_NE(openBox(), nullptr);
    EXPECT_EQ(openBox()->text(), QString::fromUtf8(row.upgraderMissing));
    openBox()->done(QMessageBox::Ok);

    click("btn_Online");
    ASSERT_TRUE(waitIdle());
    ASSERT_NE(openBox(), nullptr);
    EXPECT_EQ(openBox()->text(), QString::fromUtf8(row.offline));
    openBox()->done(QMessageBox::Ok);

    // Writing the file back gives the comparison text checked at the end of each round.
    program_.write("SeverVersion.json", R"({"SeverVersion": {"MaxVersion": "1.2.0"}})");
    click("btn_IndexVersion");
    EXPECT_EQ(label(), row.comparison);
  }
  // A comparison already shown is re-worded with the language.
  window_.retranslate(LanguageTexts::load(test::sourceDir(), 4));
  // rows[0] is German, index 4, the language just loaded again.
  EXPECT_EQ(label(), rows[0].comparison);
  // So is a message box still open, title and text.
  click("btn_StartUpdata");
  ASSERT_NE(openBox(), nullptr);
  ASSERT_EQ(openBox()->text(), QString::fromUtf8(rows[0].upgraderMissing));
  // The box stays open across the retranslate, and both its title and text switch to English.
  window_.retranslate(LanguageTexts::load(test::sourceDir(), 1));
  ASSERT_NE(openBox(), nullptr);
  EXPECT_EQ(openBox()->windowTitle(), QString::fromUtf8(rows[2].boxTitle));
  EXPECT_EQ(openBox()->text(), QString::fromUtf8(rows[2].upgraderMissing));
  openBox()->done(QMessageBox::Ok);
}

TEST_F(SoftVersionWindowTest, CloseButtonClosesTheWindow) {
  click("closebtn");
  EXPECT_FALSE(window_.isVisible());
}

}  // namespace
}  // namespace qel::ui
