#pragma once
// The notification-area icon of a window. Its clicks reach the window as
// notifications from the name given here: "trayclick", "traydbclick" and
// "trayrclick" (the right button, where the window opens its menu).

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

namespace qel::ui {

class Window;

// Keep it as a member of its window (or otherwise shorter-lived than the window).
class TrayIcon : public QObject {
 public:
  TrayIcon(Window& owner, const QString& name);

  // Whether the desktop offers a notification area at all.
  static bool available();

  void setIcon(const QIcon& icon) { icon_.setIcon(icon); }
  void setToolTip(const QString& text) { icon_.setToolTip(text); }
  // False (with a debug line) when the desktop has no notification area.
  bool show();
  void hide() { icon_.hide(); }
  bool isVisible() const { return icon_.isVisible(); }

 private:
  Window& owner_;
  QSystemTrayIcon icon_;
};

}  // namespace qel::ui
