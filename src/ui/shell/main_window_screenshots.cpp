/*
 * Steps through the caller's named views one at a time on the event loop: each step shows a view,
 * waits settleMs on a single-shot timer, saves a grab of the resulting widget as a PNG and then
 * starts the next step. A Shooter holds the list, the index of the next name, the failure count
 * and the skin name used in file names; its step and shoot call each other, so only one view is in
 * flight at a time. When the list runs out the application exits with 0, or 1 if any view failed.
 */
#include "ui/shell/main_window_screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <memory>

#include "platform/debug_log.h"
#include "ui/shell/main_window.h"

namespace qel::ui {
namespace {

struct Shooter {
  CQelMainWnd& window;
  QString folder;
  QString skin;
  QStringList names;
  int settleMs;
  int next = 0;
  int failures = 0;
  int switches = 0;

  void save(QWidget& widget, const QString& name) {
    QString file = name;
    // Colons and slashes in view names become '-' and '_', so "page:home" is saved as
    // "<skin>-page-home.png" and no name reaches into a subfolder.
    file.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString prefix =
        switches > 0 ? QStringLiteral("%1-switch%2-").arg(skin).arg(switches) : skin + QLatin1Char('-');
    const QString path = QDir(folder).filePath(prefix + file + QStringLiteral(".png"));
    if (!widget.grab().save(path)) {
      debugLog(("screenshots: cannot write " + path).toStdString());
      ++failures;
    }
  }

  // Shows one view, and saves it after the slide and the polls have settled.
  void shoot(const QString& name) {
    // Each branch that shows something returns through later, which saves after settleMs and then
    // calls step; each branch that fails calls step directly, so every view advances the sequence
    // once.
    const auto later = [this](std::function<void()> work) {
      QTimer::singleShot(settleMs, &window, [this, work = std::move(work)] {
        work();
        step();
      });
    };
    if (name == QLatin1String("main")) return later([this, name] { save(window, name); });
    if (name == QLatin1String("skin")) {
      window.core().switchSkin();
      skin = QFileInfo(window.loader().skinFolder()).fileName();
      ++switches;
      return later([this, name] { save(window, name); });
    }
    if (name.startsWith(QLatin1String("page:"))) {
      // As the navigation opens it: a device page for the device in use.
      const QString page = name.mid(5);
      Notification click;
      click.type = notify::click;
      click.senderName = page == QLatin1String("keyboard") ? QStringLiteral("btn_kb_main")
                         : page == QLatin1String("mouse")  ? QStringLiteral("btn_mouse_main")
                         : page == QLatin1String("macro")  ? QStringLiteral("btn_macro_main")
                                                           : QStringLiteral("btn_home");
      window.notify(click);
      return later([this, name] { save(window, name); });
    }
    if (name.startsWith(QLatin1String("layout:"))) {
      // The popup is held by a shared_ptr that the delayed closure captures, so it stays alive
      // until its grab has been saved.
      auto popup = std::make_shared<Window>();
      QString error;
      if (!popup->loadLayout(window.loader(), name.mid(7), &error)) {
        debugLog(("screenshots: " + error).toStdString());
        ++failures;
        return step();
      }
      popup->setStyleSheet(window.styleSheet());
      popup->show();
      return later([this, popup, name] { save(*popup, name); });
    }
    if (name.startsWith(QLatin1String("menu:"))) {
      LoadedLayout loaded = window.loader().load(name.mid(5));
      auto* menu = qobject_cast<QMenu*>(loaded.root.get());
      if (!menu) {
        ++failures;
        return step();
      }
      // Ownership moves from the loaded layout into a shared_ptr for the same reason: the closure
      // keeps the menu alive until the save.
      std::shared_ptr<QWidget> owned(loaded.root.release());
      menu->setStyleSheet(window.styleSheet());
      menu->adjustSize();
      return later([this, owned, name] { save(*owned, name); });
    }
    if (name.startsWith(QLatin1String("click:"))) {
      // A control of the window in front, clicked: what it opens is saved (or the window).
      auto* control = window.findChild<QAbstractButton*>(name.mid(6));
      if (!control) {
        debugLog(("screenshots: no button " + name.mid(6)).toStdString());
        ++failures;
        return step();
      }
      // The top-level list taken before the click lets the delayed check find a window the click
      // created; failing that, a visible top-level child of the main window is taken, and
      // otherwise the main window itself is saved.
      const QList<QWidget*> before = QApplication::topLevelWidgets();
      control->click();
      return later([this, name, before] {
        QWidget* opened = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
          if (top != &window && top->isVisible() && !before.contains(top)) opened = top;
        }
        if (!opened) {
          for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != &window && top->isVisible() && top->parentWidget() == &window) opened = top;
          }
        }
        save(opened ? *opened : static_cast<QWidget&>(window), name);
        if (opened) opened->close();
      });
    }
    if (name.startsWith(QLatin1String("setting:"))) {
      // The settings window on one of its tabs.
      const QString tab = name.mid(8);
      Notification click;
      click.type = notify::click;
      click.senderName = QStringLiteral("btn_setting");
      window.notify(click);
      // The lookup runs straight after the click, so the settings window is found only if the
      // click shows it at once; when several visible top-levels are named "setting", the last one
      // wins.
      QWidget* settings = nullptr;
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("setting") && top->isVisible()) settings = top;
      }
      auto* option = settings ? settings->findChild<QAbstractButton*>(tab) : nullptr;
      if (!option) {
        debugLog(("screenshots: no settings tab " + tab).toStdString());
        ++failures;
        return step();
      }
      option->click();
      return later([this, name, settings] {
        save(*settings, name);
        settings->close();
      });
    }
    if (name == QLatin1String("close") || name.startsWith(QLatin1String("message:"))) {
      if (name == QLatin1String("close"))
        window.showCloseDialog(0, 1);
      else
        window.showMessage(name.mid(8).toStdString());
      return later([this, name] {
        // Every visible top-level child of the main window is saved under the same name and
        // closed, so a later match overwrites an earlier file.
        for (QWidget* top : QApplication::topLevelWidgets()) {
          if (top != &window && top->isVisible() && top->parentWidget() == &window) {
            save(*top, name);
            top->close();
          }
        }
      });
    }
    if (name == QLatin1String("tray")) {
      window.showTrayMenu();
      return later([this, name] {
        // Only visible menus named "tray_menu" among the window's children are saved and closed;
        // when none is visible, nothing is saved and no failure is counted.
        for (auto* menu : window.findChildren<QMenu*>(QStringLiteral("tray_menu"))) {
          if (!menu->isVisible()) continue;
          save(*menu, name);
          menu->close();
        }
      });
    }
    debugLog(("screenshots: unknown view " + name).toStdString());
    ++failures;
    step();
  }

  void step() {
    if (next >= names.size()) {
      QApplication::exit(failures == 0 ? 0 : 1);
      return;
    }
    shoot(names[next++]);
  }
};

}  // namespace

void startScreenshots(CQelMainWnd& window, const QString& folder, const QStringList& names, int settleMs) {
  QDir().mkpath(folder);
  auto shooter = std::make_shared<Shooter>(
      Shooter{window, folder, QFileInfo(window.loader().skinFolder()).fileName(), names, settleMs});
  // Kept alive by the timers' closures until the last step.
  QTimer::singleShot(settleMs, &window, [shooter] { shooter->step(); });
  // A function-static copy also holds the newest Shooter, so it outlives its timers; a second call
  // releases the previous one.
  static std::shared_ptr<Shooter> keep;
  keep = shooter;
}

}  // namespace qel::ui
