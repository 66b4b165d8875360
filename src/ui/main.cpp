// qel-config: the configuration program's entry. One copy runs per user: a later
// copy asks the first to show itself and exits with 0.
//
// For scripts only (no user setting): QEL_PROGRAM_FOLDER names a folder holding a copy
// of "res/" to work on instead of the program's own (so a run from the source tree
// leaves the checkout as it was); QEL_SETTINGS_FILE names a copy of "res/Set.ini" to
// use instead (the virtual device bus and the window's settings come from it);
// QEL_SCREENSHOTS ("name,name,...") with QEL_SCREENSHOT_DIR saves pictures of the
// windows and quits; QEL_EXIT_AT_FIRST_PAINT quits once the window has been painted
// (the start-up benchmark).

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/autostart.h"
#include "app/desktop_language.h"
#include "app/device_session.h"
#include "app/settings.h"
#include "app/settings_file.h"
#include "app/user_data.h"
#include "device/bridge_plugin.h"
#include "messaging/messages.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/single_instance.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_screenshots.h"
#include "ui/toolkit/qt_message_hub.h"
#include "ui/toolkit/ui_thread_queue.h"

namespace {

std::filesystem::path workingFolder() {
  if (const char* copy = std::getenv("QEL_PROGRAM_FOLDER"); copy && *copy) return copy;
  // A system-wide install cannot be written: the program then works on the user's own copy.
  return qel::resolveWorkingFolder(qel::findProgramFolder(), "qel-config").folder;
}

std::filesystem::path settingsFileFor(const std::filesystem::path& programFolder) {
  if (const char* copy = std::getenv("QEL_SETTINGS_FILE"); copy && *copy) return copy;
  return qel::settingsFilePath(programFolder);
}

// Ends the process right after the window's first paint: what comes after it
// (device discovery) is not part of the measured start.
class FirstPaintExit : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      std::fflush(nullptr);
      std::_Exit(0);
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const std::filesystem::path programFolder = workingFolder();
  const std::filesystem::path settingsFile = settingsFileFor(programFolder);
  // Without its instance name and skin folder the window cannot start: a missing or
  // damaged file gives way to the factory values (a damaged one is kept aside first).
  qel::ensureSettingsFile(settingsFile, qel::settingsFilePath(qel::findProgramFolder()));
  const qel::AppSettings settings(settingsFile);
  qel::followDesktopLanguage(
      settings, [](const char* name) { return std::getenv(name); }, programFolder);
  const std::string commandLine = qel::commandLineText(argc, argv);

  QPointer<qel::ui::CQelMainWnd> shown;
  qel::ui::UiThreadQueue fromOtherCopies;  // a later copy's knock comes on the listener's thread
  qel::SingleInstance instance(settings.mutexName(), [&fromOtherCopies, &shown] {
    fromOtherCopies.post([&shown] {
      if (shown) shown->bringToFront();
    });
  });
  if (!instance.isPrimary()) return 0;
  // Left by a write that was killed half-way; a fresh one may still be another tool's.
  qel::removeStaleTemporaryFiles(programFolder / "res");

  std::error_code error;
  std::filesystem::current_path(programFolder, error);

  qel::ui::QtMessageHub hub;
  qel::DeviceSessionOptions options;
  options.programFolder = programFolder;
  options.busFolder = settings.virtualBusFolder();
  qel::DeviceSession session(options);

  // The bridge's events reach the window as message 2065, from the bridge's thread.
  std::atomic<qel::WindowId> windowId{qel::kNoWindow};
  const std::filesystem::path binaryFolder = QCoreApplication::applicationDirPath().toStdString();
  auto bridge = qel::device::BridgePlugin::load(
      binaryFolder,
      [&hub, &windowId](std::int32_t code, std::string text) {
        hub.post(windowId, {qel::msg::kBluetoothEvent, 0, code, std::make_shared<const std::string>(std::move(text))});
      },
      {session.busFolder()});
  session.link().setBridge(bridge);

  qel::ui::MainWindowSetup setup;
  setup.programFolder = programFolder;
  // The updater programs come from the installation itself, never from the per-user copy.
  setup.installFolder = qel::findProgramFolder();
  setup.settingsFile = settingsFile;
  setup.commandLine = commandLine;
  setup.session = &session;
  setup.bridgeRegistration = qel::device::registerBridge(binaryFolder);
  setup.watchUdev = true;
  setup.watchSleep = qel::ui::watchLogindSleep;
  if (const auto folder = qel::autostartFolder()) {
    setup.autostart = {*folder, QCoreApplication::applicationFilePath().toStdString()};
    setup.syncLogOnEntry = [place = setup.autostart](const qel::AppSettings& stored) {
      qel::applyAutostartSettings(stored, place);
    };
  }
  qel::ui::CQelMainWnd window(hub, setup);
  QString why;
  if (!window.create(&why)) {
    qel::debugLog(("qel-config: " + why).toStdString());
    QMessageBox::critical(nullptr, QStringLiteral("QEL Config"), why);
    return 1;
  }
  windowId = window.windowId();
  shown = &window;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
  FirstPaintExit exitAtFirstPaint;
  if (const char* exitAtPaint = std::getenv("QEL_EXIT_AT_FIRST_PAINT"); exitAtPaint && *exitAtPaint) {
    window.installEventFilter(&exitAtFirstPaint);
  }
  window.show();

  if (const char* names = std::getenv("QEL_SCREENSHOTS"); names && *names) {
    const char* folder = std::getenv("QEL_SCREENSHOT_DIR");
    qel::ui::startScreenshots(window, QString::fromLocal8Bit(folder ? folder : "build/screenshots"),
                              QString::fromLocal8Bit(names).split(QLatin1Char(','), Qt::SkipEmptyParts), 700);
  }
  const int result = application.exec();
  bridge.reset();  // no event after this
  return result;
}
