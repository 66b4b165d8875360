#include "ui/shell/soft_version_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <fstream>

#include "platform/debug_log.h"
#include "ui/toolkit/qt_owned.h"
#include "update/download.h"
#include "update/update_settings.h"
#include "update/version_files.h"

namespace qel::ui {
namespace {

bool openWithDesktop(const std::string& address) {
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    debugLog("version window: no xdg-open to open " + address);
    return false;
  }
  return update::startDetached(opener.toStdString(), {address});
}

}  // namespace

SoftVersionWindow::SoftVersionWindow(SoftVersionContext context, QtMessageHub* hub, QWidget* parent)
    : Window(hub, parent), context_(std::move(context)) {
  if (!context_.startProgram)
    context_.startProgram = [](const std::filesystem::path& p) { return update::startDetached(p); };
  if (!context_.openDocument) context_.openDocument = openWithDesktop;
  if (!context_.quit) context_.quit = [] { QCoreApplication::exit(0); };
}

SoftVersionWindow::~SoftVersionWindow() {
  // A result posted after this point is dropped with the window's pending events.
  for (auto& worker : workers_) worker.wait();
}

bool SoftVersionWindow::build(const LayoutLoader& loader, QString* error) {
  return loadLayout(loader, kLayoutName, error);
}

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
  } else if (name == QLatin1String("btn_OpenPdf")) {
    openDocument();
  } else if (name == QLatin1String("closebtn")) {
    close();
  }
}

void SoftVersionWindow::startRequest(Request request, std::function<Completion()> job) {
  if (running_[request]) {
    static const char* const kButtonOf[RequestCount] = {"btn_DownVersion", "btn_Online", "btn_TempBtn"};
    debugLog(std::string("version window: the request of ") + kButtonOf[request] + " is still running; click ignored");
    return;
  }
  running_[request] = true;
  ++pending_;
  workers_[request].run([this, request, job = std::move(job)] {
    completions_.post([this, request, completion = job()] {
      running_[request] = false;
      --pending_;
      if (completion) completion();
    });
  });
}

void SoftVersionWindow::showMessageBox(const QString& text) {
  // Window-modal and not blocking: the window's event loop goes on.
  auto* box = qtOwned<QMessageBox>(QMessageBox::Information, kMessageTitle, text, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void SoftVersionWindow::downloadServerVersion() {
  startRequest(ServerVersion, [this, folder = context_.programFolder, http = context_.http]() -> Completion {
    auto download = update::DownloadServerVersion(folder, http);
    return [this, local = std::move(download.local)] {
      if (!local) return;
      currentVersion_ = local->curVersion;
      serverCenterUrl_ = local->severCenterUrl;
    };
  });
}

void SoftVersionWindow::showVersionComparison() {
  if (!std::ifstream(context_.programFolder / "SeverVersion.json").is_open()) {
    showMessageBox(QStringLiteral("文件不存在"));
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
  if (auto* label = control<QLabel>(QStringLiteral("lab_IndexVersion"))) {
    label->setText(QString::fromStdString(update::versionComparisonText(currentVersion_, newestVersion_)));
  }
}

void SoftVersionWindow::startUpgrade() {
  const auto program = context_.programFolder / "Upgrade";
  if (context_.startProgram(program)) {
    context_.quit();
    return;
  }
  debugLog("version window: cannot start " + program.string());
  showMessageBox(QStringLiteral("找不到 Upgrade.exe"));
}

void SoftVersionWindow::testOnline() {
  const auto address = update::readUpdateSettings(context_.settingsFile).onlineCheckUrl;
  startRequest(Online, [this, address, http = context_.http]() -> Completion {
    const bool online = update::IsOnline(address, http);
    return [this, online] { showMessageBox(online ? QStringLiteral("有网") : QStringLiteral("无网")); };
  });
}

void SoftVersionWindow::downloadInstaller() {
  const auto address = update::readUpdateSettings(context_.settingsFile).installerUrl;
  startRequest(Installer, [address, folder = context_.programFolder / "123", http = context_.http]() -> Completion {
    update::DownloadFile(address, folder, http);
    return {};
  });
}

void SoftVersionWindow::openDocument() {
  const auto address = update::readUpdateSettings(context_.settingsFile).documentUrl;
  if (!update::isOpenableAddress(address)) {
    debugLog("version window: refusing to open the document address '" + address + "'");
    return;
  }
  if (!context_.openDocument(address)) debugLog("version window: cannot open " + address);
}

}  // namespace qel::ui
