/*
 * Wraps a QSystemTrayIcon and passes its clicks to the owner window as notifications. While the
 * icon is wanted, a timer polls whether a notification area exists, using the given probe or else
 * Qt's check, and shows or hides the icon as that changes. When an area appears the icon is made
 * again, with the stored image and tooltip applied.
 */
#include "ui/shell/tray_icon.h"

#include "platform/debug_log.h"
#include "ui/toolkit/window.h"

namespace qel::ui {

TrayIcon::TrayIcon(Window& owner, const QString& name, AreaProbe areaPresent)
    : owner_(owner), areaPresent_(std::move(areaPresent)) {
  setObjectName(name);
  makeIcon();
  // The timer is only set up here; show starts it.
  watch_.setInterval(kWatchIntervalMs);
  connect(&watch_, &QTimer::timeout, this, [this] { checkArea(); });
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

// A given probe replaces Qt's own availability check.
bool TrayIcon::present() const { return areaPresent_ ? areaPresent_() : available(); }

void TrayIcon::makeIcon() {
  // The new icon replaces the old one, which the unique pointer destroys.
  icon_ = std::make_unique<QSystemTrayIcon>();
  if (!image_.isNull()) icon_->setIcon(image_);
  icon_->setToolTip(toolTip_);
  connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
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

void TrayIcon::setIcon(const QIcon& icon) {
  image_ = icon;
  icon_->setIcon(icon);
}

void TrayIcon::setToolTip(const QString& text) {
  toolTip_ = text;
  icon_->setToolTip(text);
}

bool TrayIcon::show() {
  wanted_ = true;
  watch_.start();
  // The area is checked at once rather than waiting for the first tick, so the return value tells
  // whether the icon is in an area now.
  checkArea();
  if (!inArea_) debugLog("tray icon: no notification area yet; the icon follows when one appears");
  return inArea_;
}

void TrayIcon::hide() {
  wanted_ = false;
  watch_.stop();
  icon_->hide();
  inArea_ = false;
}

void TrayIcon::checkArea() {
  if (!wanted_) return;
  const bool now = present();
  // Only a change acts, so each tick while nothing changes does nothing, and the callback hears
  // each change once.
  if (now == inArea_) return;
  if (now) {
    // The host that appeared may not be the kind the old icon was made for.
    makeIcon();
    icon_->show();
  } else {
    icon_->hide();
  }
  inArea_ = now;
  debugLog(now ? "tray icon: in the notification area" : "tray icon: the notification area went away");
  if (areaChanged_) areaChanged_(now);
}

}  // namespace qel::ui
