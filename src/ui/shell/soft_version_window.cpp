/*
 * Runs the version window: each button's click is mapped to one action, and the network actions go
 * through startRequest. startRequest runs a job on the worker for its kind of request and posts
 * the completion the job returns to completions_, so results touch widgets only on the UI thread.
 * The installer download also posts throttled progress and polls the atomic cancel flag. Labels
 * and message boxes keep the text id of what they show, so retranslate can re-word them after the
 * texts change.
 */
#include "ui/shell/soft_version_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <fstream>

#include "platform/debug_log.h"
#include "ui/toolkit/header_drag.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/qt_owned.h"
#include "update/download.h"
#include "update/update_settings.h"
#include "update/version_files.h"

namespace qel::ui {
namespace {

// A message box's text id and the detail under it: re-worded with the language.
constexpr char kMessageIdProperty[] = "messageId";
constexpr char kMessageDetailProperty[] = "messageDetail";

// xdg-open is looked up on the search path; without it the call fails and says so in the log; with
// it, the result is whether it could be started detached with the address as its only argument.
bool openWithDesktop(const std::string& address) {
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    debugLog("version window: no xdg-open to open " + address);
    return false;
  }
  return update::startDetached(opener.toStdString(), {address});
}

}  // namespace

// Empty hand-overs are filled with the defaults here, so later calls never need to test them.
SoftVersionWindow::SoftVersionWindow(SoftVersionContext context, QtMessageHub* hub, QWidget* parent)
    : Window(hub, parent), context_(std::move(context)) {
  makeFramelessDraggable(*this, QStringLiteral("soft_version_header"));
  if (!context_.startProgram)
    context_.startProgram = [](const std::filesystem::path& p) { return update::startDetached(p); };
  if (!context_.openDocument) context_.openDocument = openWithDesktop;
  if (!context_.quit) context_.quit = [] { QCoreApplication::exit(0); };
}

SoftVersionWindow::~SoftVersionWindow() {
  // An installer download has no total time-out: stop it rather than wait for it.
  cancelDownload_ = true;
  // A result posted after this point is dropped with the window's pending events.
  for (auto& worker : workers_) worker.wait();
}

// The layout file is loaded first; a label that the layout lacks is skipped.
bool SoftVersionWindow::build(const LayoutLoader& loader, QString* error) {
  if (!loadLayout(loader, kLayoutName, error)) return false;
  // The versions come from files a server supplies: shown as they are, never as markup.
  if (auto* label = control<QLabel>(QStringLiteral("lab_IndexVersion"))) label->setTextFormat(Qt::PlainText);
  if (auto* label = control<QLabel>(QStringLiteral("lab_DownloadState"))) label->setTextFormat(Qt::PlainText);
  return true;
}

void SoftVersionWindow::retranslate(const LanguageTexts& texts) {
  // The texts are kept so that messages shown later use the new language.
  context_.texts = texts;
  applyLanguageTexts(*this, texts);
  if (comparisonShown_) showComparisonText();
  // The id is cleared while a download runs, so the progress on the label is not overwritten.
  if (!downloadStateId_.isEmpty()) {
    if (auto* state = control<QLabel>(QStringLiteral("lab_DownloadState")))
      state->setText(messageText(downloadStateId_, downloadStateDetail_));
  }
  // Only direct children are searched, since showMessageBox parents each box to this window; boxes
  // without an id are left as they are.
  for (auto* box : findChildren<QMessageBox*>(QString(), Qt::FindDirectChildrenOnly)) {
    const QString id = box->property(kMessageIdProperty).toString();
    if (id.isEmpty()) continue;
    box->setWindowTitle(text("VersionMessageTitle"));
    box->setText(messageText(id, box->property(kMessageDetailProperty).toString()));
  }
}

QString SoftVersionWindow::text(const char* id) const { return languageText(context_.texts, QString::fromLatin1(id)); }

void SoftVersionWindow::notify(const Notification& notification) {
  if (notification.type != notify::click) return;
  const QString& name = notification.senderName;
  if (name == QLatin1String("btn_DownVersion")) {
    downloadServerVersion();
  } else if (name == QLatin1String("btn_IndexVersion")) {
    showVersionComparison();
  } else if (name == QLatin1String("btn_StartUpdata")) {
    startUpgrade();
  } else if (name == QLatin1String("btn_Online")) {
    testOnline();
  } else if (name == QLatin1String("btn_TempBtn")) {
    downloadInstaller();
  } else if (name == QLatin1String("btn_CancelDownload")) {
    cancelDownload();
  } else if (name == QLatin1String("btn_OpenPdf")) {
    openDocument();
  } else if (name == QLatin1String("closebtn")) {
    close();
  }
}

// running_ refuses a second request of the same kind until the first one's completion has run. On
// the UI thread the flags are reset before the completion runs, and a null completion is allowed.
void SoftVersionWindow::startRequest(Request request, std::function<Completion()> job) {
  if (running_[request]) {
    // The names follow the order of the Request enum and only serve the log line.
    static const char* const kButtonOf[RequestCount] = {"btn_DownVersion", "btn_Online", "btn_TempBtn"};
    debugLog(std::string("version window: the request of ") + kButtonOf[request] + " is still running; click ignored");
    return;
  }
  running_[request] = true;
  ++pending_;
  // The job runs on the worker; only its returned completion is posted back.
  workers_[request].run([this, request, job = std::move(job)] {
    completions_.post([this, request, completion = job()] {
      running_[request] = false;
      --pending_;
      if (completion) completion();
    });
  });
}

// The detail goes on its own line under the id's text, for example the id's text followed by a
// newline and a saved file's path; an empty detail leaves the text alone.
QString SoftVersionWindow::messageText(const QString& textId, const QString& detail) const {
  const QString message = languageText(context_.texts, textId);
  return detail.isEmpty() ? message : message + QLatin1Char('\n') + detail;
}

// The id and the detail are stored on the box for retranslate, and the box deletes itself once
// closed.
void SoftVersionWindow::showMessageBox(const char* textId, const QString& detail) {
  // Window-modal and not blocking: the window's event loop goes on.
  auto* box = qtOwned<QMessageBox>(QMessageBox::Information, text("VersionMessageTitle"),
                                   messageText(QLatin1String(textId), detail), QMessageBox::Ok, this);
  box->setProperty(kMessageIdProperty, QLatin1String(textId));
  box->setProperty(kMessageDetailProperty, detail);
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  makeSkinMessageBox(*box);
  box->open();
}

void SoftVersionWindow::downloadServerVersion() {
  // The folder and HTTP options are captured by value, so the worker does not read context_.
  startRequest(ServerVersion, [this, folder = context_.programFolder, http = context_.http]() -> Completion {
    auto download = update::DownloadServerVersion(folder, http);
    return [this, local = std::move(download.local)] {
      // With no local version in the result, the values already held are kept.
      if (!local) return;
      currentVersion_ = local->curVersion;
      serverCenterUrl_ = local->severCenterUrl;
    };
  });
}

void SoftVersionWindow::showVersionComparison() {
  // The missing file gets its own message before the reader is asked.
  if (!std::ifstream(context_.programFolder / "SeverVersion.json").is_open()) {
    showMessageBox("VersionFileMissing");
    return;
  }
  const auto newest = update::readServerMaxVersion(context_.programFolder);
  if (!newest) return;  // the reader said what is wrong with the file
  newestVersion_ = *newest;
  // The installed version, also when the download was not asked for in this window.
  if (const auto local = update::readLocalVersion(context_.programFolder)) {
    currentVersion_ = local->curVersion;
    serverCenterUrl_ = local->severCenterUrl;
  }
  comparisonShown_ = true;
  showComparisonText();
}

void SoftVersionWindow::showComparisonText() {
  if (auto* label = control<QLabel>(QStringLiteral("lab_IndexVersion"))) {
    const std::string pattern = context_.texts.text("VersionComparison");
    label->setText(QString::fromStdString(update::versionComparisonText(pattern, currentVersion_, newestVersion_)));
  }
}

// An empty install folder would make the path a plain relative "Upgrade", found in the working
// folder, so it is refused without trying; a successful start quits the program.
void SoftVersionWindow::startUpgrade() {
  const auto program = context_.installFolder / "Upgrade";
  if (!context_.installFolder.empty() && context_.startProgram(program)) {
    context_.quit();
    return;
  }
  debugLog("version window: cannot start " + program.string());
  showMessageBox("VersionUpgraderMissing");
}

void SoftVersionWindow::testOnline() {
  // The address is read from the settings file on every click, on the UI thread, before the job
  // starts.
  const auto address = update::readUpdateSettings(context_.settingsFile).onlineCheckUrl;
  startRequest(Online, [this, address, http = context_.http]() -> Completion {
    const bool online = update::IsOnline(address, http);
    return [this, online] { showMessageBox(online ? "VersionOnline" : "VersionOffline"); };
  });
}

void SoftVersionWindow::downloadInstaller() {
  // Checked here as well as in startRequest, so a click during a download does not reset the
  // cancel flag and the controls.
  if (running_[Installer]) return;
  const auto address = update::readUpdateSettings(context_.settingsFile).installerUrl;
  cancelDownload_ = false;
  downloadStateId_.clear();  // the label shows the progress now
  downloadShown_ = 0;
  showDownloadControls(true);
  auto http = context_.installerHttp;
  // Progress reaches the window only when the shown percentage (or, without a known
  // size, the shown megabyte) changes, so a fast transfer cannot flood the UI thread.
  http.progress = [this, lastStep = std::int64_t{-1}](std::uint64_t received, std::uint64_t announced) mutable {
    // With a known size the step is the percentage: 5242880 of 10485760 bytes gives 50. Without
    // one it is whole megabytes: 5242880 bytes gives 5.
    const std::int64_t step = announced > 0 ? static_cast<std::int64_t>(received * 100 / announced)
                                            : static_cast<std::int64_t>(received >> 20);
    // lastStep belongs to this call's lambda, so each download starts again from -1.
    if (step != lastStep && received > 0) {
      lastStep = step;
      completions_.post([this, received, announced] { showDownloadProgress(received, announced); });
    }
    // Returning false tells the transfer to stop once a cancel has been asked for.
    return !cancelDownload_.load();
  };
  // The installer is saved under the "123" folder of the program folder.
  startRequest(Installer, [this, address, folder = context_.programFolder / "123", http]() -> Completion {
    auto result = update::downloadToFolder(address, folder, http);
    return [this, result = std::move(result)] { downloadFinished(result); };
  });
}

// Used at both start and end: the bar goes back to the busy range, the cancel button is shown and
// usable only while running, the start button only while not, and the state label is emptied.
void SoftVersionWindow::showDownloadControls(bool running) {
  if (auto* bar = control<QProgressBar>(QStringLiteral("progress_download"))) {
    bar->setRange(0, 0);  // busy until the size is known
    bar->setValue(0);
    bar->setVisible(running);
  }
  if (auto* cancel = control<QPushButton>(QStringLiteral("btn_CancelDownload"))) {
    cancel->setVisible(running);
    cancel->setEnabled(running);
  }
  if (auto* start = control<QPushButton>(QStringLiteral("btn_TempBtn"))) start->setEnabled(!running);
  if (auto* state = control<QLabel>(QStringLiteral("lab_DownloadState"))) {
    state->clear();
    state->setVisible(running);
  }
}

// The bar counts tenths of a percent: 3 MB of 8 MB gives 375 of 1000. The label then reads "3.0 /
// 8.0 MB", or only the received megabytes when the size is unknown.
void SoftVersionWindow::showDownloadProgress(std::uint64_t received, std::uint64_t announced) {
  if (!running_[Installer]) return;  // a late report of a download already ended
  downloadShown_ = received;
  const auto megabytes = [](std::uint64_t bytes) {
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1);
  };
  if (auto* bar = control<QProgressBar>(QStringLiteral("progress_download")); bar && announced > 0) {
    bar->setRange(0, 1000);
    bar->setValue(static_cast<int>(received * 1000 / announced));
  }
  if (auto* state = control<QLabel>(QStringLiteral("lab_DownloadState"))) {
    state->setText(announced > 0
                       ? megabytes(received) + QStringLiteral(" / ") + megabytes(announced) + QStringLiteral(" MB")
                       : megabytes(received) + QStringLiteral(" MB"));
  }
}

// The worker sees the flag at its next progress call; the button is disabled until
// downloadFinished restores the controls.
void SoftVersionWindow::cancelDownload() {
  cancelDownload_ = true;
  if (auto* cancel = control<QPushButton>(QStringLiteral("btn_CancelDownload"))) cancel->setEnabled(false);
}

void SoftVersionWindow::downloadFinished(const update::DownloadResult& result) {
  showDownloadControls(false);
  const char* id = update::downloadMessageId(result.failure).data();
  QString detail;
  // A saved file's path is the detail; otherwise only failures that carry a detail get one, an
  // HTTP status shown as, for example, "HTTP 404".
  if (result.saved) {
    detail = QString::fromStdString(result.saved->string());
  } else if (update::downloadMessageHasDetail(result.failure)) {
    detail = result.failure == update::DownloadFailure::HttpStatus
                 ? QStringLiteral("HTTP ") + QString::number(result.status)
                 : QString::fromStdString(result.detail);
  }
  // The id and the detail are kept so retranslate can re-word the label.
  downloadStateId_ = QLatin1String(id);
  downloadStateDetail_ = detail;
  if (auto* state = control<QLabel>(QStringLiteral("lab_DownloadState"))) {
    state->setText(messageText(downloadStateId_, detail));
    state->setVisible(true);
  }
  showMessageBox(id, detail);
}

void SoftVersionWindow::openDocument() {
  const auto address = update::readUpdateSettings(context_.settingsFile).documentUrl;
  // An address that fails the check is only logged, never handed to the desktop.
  if (!update::isOpenableAddress(address)) {
    debugLog("version window: refusing to open the document address '" + address + "'");
    return;
  }
  if (!context_.openDocument(address)) debugLog("version window: cannot open " + address);
}

}  // namespace qel::ui
