#pragma once
// The notification-area icon of a window. Its clicks reach the window as
// notifications from the name given here: "trayclick", "traydbclick" and
// "trayrclick" (the right button, where the window opens its menu).
//
// A notification area may appear after the program (a session that starts it early)
// or go away while it runs (the panel restarts). The icon follows: it is put in the
// area as soon as one is there, and the window hears when the area goes, so a hidden
// window is never left without a way back.

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>

namespace qel::ui {

class Window;

class TrayIcon : public QObject {
 public:
  // Whether a notification area is there right now.
  using AreaProbe = std::function<bool()>;

  // areaPresent: null asks the desktop.
  TrayIcon(Window& owner, const QString& name, AreaProbe areaPresent = {});
  ~TrayIcon() override;

  // Whether the desktop offers a notification area now.
  static bool available();

  void setIcon(const QIcon& icon);
  void setToolTip(const QString& text);
  // The icon is wanted from now on: shown at once when an area is there, else as
  // soon as one appears. False (with a debug line) when there is none yet.
  bool show();
  void hide();
  // Whether the icon is in a notification area now, so that the user can reach the
  // window through it.
  bool inArea() const { return inArea_; }
  // Told on the UI thread when the icon enters (true) or leaves (false) an area.
  void onAreaChanged(std::function<void(bool)> handler) { areaChanged_ = std::move(handler); }

  // How often the area is looked for while the icon is wanted.
  static constexpr int kWatchIntervalMs = 2000;
  // Looks once, as the watch timer does (tests call it instead of waiting).
  void checkArea();

 private:
  // A fresh icon: the desktop's way of hosting icons is chosen when one is made.
  void makeIcon();
  bool present() const;

  Window& owner_;
  AreaProbe areaPresent_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  QIcon image_;
  QString toolTip_;
  bool wanted_ = false;
  bool inArea_ = false;
  QTimer watch_;
  std::function<void(bool)> areaChanged_;
};

}  // namespace qel::ui
