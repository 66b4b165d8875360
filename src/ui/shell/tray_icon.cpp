#include "ui/shell/tray_icon.h"

#include "platform/debug_log.h"
#include "ui/toolkit/window.h"

namespace qel::ui {

TrayIcon::TrayIcon(Window& owner, const QString& name) : owner_(owner) {
  setObjectName(name);
  connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
      case QSystemTrayIcon::Trigger:
        owner_.notifications().deliver(this, notify::trayClick);
        break;
      case QSystemTrayIcon::DoubleClick:
        owner_.notifications().deliver(this, notify::trayDoubleClick);
        break;
      case QSystemTrayIcon::Context:
        owner_.notifications().deliver(this, notify::trayRightClick);
        break;
      default:
        break;
    }
  });
}

bool TrayIcon::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool TrayIcon::show() {
  if (!available()) {
    debugLog("tray icon: the desktop has no notification area");
    return false;
  }
  icon_.show();
  return true;
}

}  // namespace qel::ui
