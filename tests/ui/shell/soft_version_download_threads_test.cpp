// The version window's installer download while it runs on the window's worker: the
// progress it shows, the cancel button, and the message every ending gives. The
// server sends part of a reply and then falls silent where a test needs the download
// to be under way.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <mutex>

#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "ui/shell/soft_version_window.h"

namespace qel::ui {
namespace {

using test::HttpReply;
using test::HttpTestServer;

constexpr int kDeadlineMs = 20000;

// Part of an announced megabyte, then silence.
HttpReply partThenSilence() {
  HttpReply reply{200, std::string(512 * 1024, 'p')};
  reply.announcedLength = 1024 * 1024;
  reply.stallAfterBody = true;
  return reply;
}

class SoftVersionDownloadTest : public testing::Test {
 protected:
  void SetUp() override {
    program_.write("123/setup.run", "earlier");
    program_.write("res/Set.ini", "[Update]\r\nInstallerURL=" + server_.url("/files/setup.run") + "\r\n");
  }

  // Builds and shows the window; stallSeconds ends a silent transfer.
  void open(long stallSeconds) {
    SoftVersionContext context;
    context.programFolder = program_.path();
    context.settingsFile = program_ / "res" / "Set.ini";

    context.installerHttp.connectTimeoutMs = 2000;
    context.installerHttp.stallSeconds = stallSeconds;
    window_ = std::make_unique<SoftVersionWindow>(std::move(context));
    QString error;
    ASSERT_TRUE(window_->build(
        LayoutLoader(QString::fromStdString((test::sourceDir() / "res" / "res_default").string())), &error))
        << error.toStdString();
    window_->retranslate(LanguageTexts::load(test::sourceDir(), 1));  // English, as the main window does
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  void setReply(HttpReply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
  }
  template <class Control>
  Control* control(const char* name) const {
    auto* found = window_->findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  void click(const char* name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }
  std::string waitForBox() {
    QMessageBox* shown = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          for (auto* box : window_->findChildren<QMessageBox*>()) {
            if (box->isVisible()) shown = box;
          }
          return shown != nullptr;
        },
        kDeadlineMs);
    if (!shown) return "(no message)";
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    const std::string text = shown->text().toStdString();
    shown->done(QMessageBox::Ok);
    return text;
  }
  // The folder holds the earlier installer only: no partial file, nothing replaced.
  void expectEarlierFileOnly(const char* name) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(program_ / "123"))
      files.push_back(entry.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"setup.run"}) << name;
    EXPECT_EQ(program_.read("123/setup.run"), "earlier") << name;
  }

  test::TempDir program_;
  std::mutex mutex_;
  HttpReply reply_;
  HttpTestServer server_{[this](const std::string&) {
    std::lock_guard lock(mutex_);
    return reply_;
  }};
  std::unique_ptr<SoftVersionWindow> window_;
};

TEST_F(SoftVersionDownloadTest, ProgressIsShownAndCancelLeavesTheEarlierFile) {
  setReply(partThenSilence());
  open(600);  // only the cancel ends this transfer
  EXPECT_FALSE(control<QProgressBar>("progress_download")->isVisible());
  EXPECT_FALSE(control<QPushButton>("btn_CancelDownload")->isVisible());

  click("btn_TempBtn");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_->downloadShown() == 512u * 1024; }, kDeadlineMs));
  EXPECT_TRUE(control<QProgressBar>("progress_download")->isVisible());
  EXPECT_EQ(control<QProgressBar>("progress_download")->value(), 500);
  EXPECT_EQ(control<QLabel>("lab_DownloadState")->text(), "0.5 / 1.0 MB");
  EXPECT_FALSE(control<QPushButton>("btn_TempBtn")->isEnabled());
  ASSERT_TRUE(control<QPushButton>("btn_CancelDownload")->isEnabled());
  EXPECT_EQ(control<QPushButton>("btn_CancelDownload")->text(), "Cancel");

  click("btn_CancelDownload");
  EXPECT_EQ(waitForBox(), "The download was cancelled.");
  EXPECT_FALSE(window_->requestsPending());
  EXPECT_FALSE(control<QProgressBar>("progress_download")->isVisible());
  EXPECT_FALSE(control<QPushButton>("btn_CancelDownload")->isVisible());
  EXPECT_TRUE(control<QPushButton>("btn_TempBtn")->isEnabled());
  EXPECT_EQ(control<QLabel>("lab_DownloadState")->text(), "The download was cancelled.");
  expectEarlierFileOnly("cancelled");
}

// Every ending that keeps no file says so in the window.
TEST_F(SoftVersionDownloadTest, FailuresAreToldAndKeepNoFile) {
  HttpReply wrongHash{200, std::string(4000, 'h'), "X-Checksum-SHA256: " + std::string(64, '0') + "\r\n"};
  HttpReply tooLarge{200, ""};
  tooLarge.announcedLength = (512ull << 20) + 1;
  struct Case {
    const char* name;
    HttpReply reply;
    const char* shown;
  } cases[] = {
      {"stalled", partThenSilence(), "The server stopped sending; the download was ended."},
      {"wrong checksum", wrongHash, "The downloaded file is damaged (its checksum does not match) and was not kept."},
      {"beyond 512 MiB", tooLarge, "The file is larger than allowed and was not downloaded."},
  };
  for (const auto& c : cases) {
    setReply(c.reply);
    open(1);
    click("btn_TempBtn");
    EXPECT_EQ(waitForBox(), c.shown) << c.name;
    EXPECT_FALSE(window_->requestsPending()) << c.name;
    expectEarlierFileOnly(c.name);
  }
}

// A language chosen while the window is open reaches its controls and its later messages.
TEST_F(SoftVersionDownloadTest, MessagesFollowALanguageChange) {
  setReply(partThenSilence());
  open(1);
  window_->retranslate(LanguageTexts::load(test::sourceDir(), 4));  // German
  EXPECT_EQ(control<QPushButton>("btn_CancelDownload")->text(), "Abbrechen");
  click("btn_TempBtn");
  EXPECT_EQ(waitForBox(), "Der Server sendet nicht mehr; der Download wurde beendet.");
  expectEarlierFileOnly("stalled");
  // The result the window still shows follows a later change too.
  window_->retranslate(LanguageTexts::load(test::sourceDir(), 1));
  EXPECT_EQ(control<QLabel>("lab_DownloadState")->text(), "The server stopped sending; the download was ended.");
}

}  // namespace
}  // namespace qel::ui
