/*
 * Saves PNG pictures of the main window's views one after another, then quits the application.
 * startScreenshots creates a Shooter that the timer closures share. Each step takes the next name
 * and shows that view. After settleMs, a single-shot timer saves the view and calls step again, so
 * views are shot strictly in order with one pending at a time. A view that cannot be shown skips
 * straight to the next step without waiting. Any failure counts toward a nonzero exit code once
 * every name has been handled.
 */
#include "ui/main_window_screenshots.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <memory>

#include "platform/debug_log.h"
#include "ui/main_window.h"

namespace qel::ui {
namespace {

// State of one run: next walks through names, and failures counts each picture that could not be
// written, each layout or menu that could not be built, and each unknown view.
struct Shooter {
  CQelMainWnd& window;
  QString folder;
  QString skin;
  QStringList names;
  int settleMs;
  int next = 0;
  int failures = 0;

  void save(QWidget& widget, const QString& name) {
    QString file = name;
    // File names cannot hold ':' or '/', so "page:mouse" becomes "page-mouse" and is saved as
    // "<skin>-page-mouse.png" in folder.
    file.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString path = QDir(folder).filePath(skin + QLatin1Char('-') + file + QStringLiteral(".png"));
    if (!widget.grab().save(path)) {
      debugLog(("screenshots: cannot write " + path).toStdString());
      ++failures;
    }
  }

  // Shows one view, and saves it after the slide and the polls have settled.
  void shoot(const QString& name) {
    // Every shown view is saved only after settleMs on the window's timer, and the save is always
    // followed by step, which keeps the views in order.
    const auto later = [this](std::function<void()> work) {
      QTimer::singleShot(settleMs, &window, [this, work = std::move(work)] {
        work();
        step();
      });
    };
    if (name == QLatin1String("main")) return later([this, name] { save(window, name); });
    if (name.startsWith(QLatin1String("page:"))) {
      // For "page:macro", mid(5) gives "macro". Any other page name falls back to
      // shell::Page::Current, so the page already shown is saved under that name.
      const QString page = name.mid(5);
      const shell::Page which = page == QLatin1String("keyboard") ? shell::Page::Keyboard
                                : page == QLatin1String("mouse")  ? shell::Page::Mouse
                                : page == QLatin1String("macro")  ? shell::Page::Macro
                                                                  : shell::Page::Current;
      // The mouse and macro pages are loaded with the window's loader before they are selected, so
      // their controls are present in the picture.
      if (which == shell::Page::Mouse && window.mousePage()) window.mousePage()->load(window.loader());
      if (which == shell::Page::Macro && window.macroPage()) window.macroPage()->load(window.loader());
      window.selectPage(which);
      return later([this, name] { save(window, name); });
    }
    if (name.startsWith(QLatin1String("layout:"))) {
      // A bare Window shows the named layout on its own, styled like the main window. The shared
      // pointer captured by the closure keeps it alive until the save.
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
      // Only a layout whose root is a QMenu counts. The root is moved into a shared pointer so
      // that it lives until the delayed save.
      LoadedLayout loaded = window.loader().load(name.mid(5));
      auto* menu = qobject_cast<QMenu*>(loaded.root.get());
      if (!menu) {
        ++failures;
        return step();
      }
      std::shared_ptr<QWidget> owned(loaded.root.release());
      menu->setStyleSheet(window.styleSheet());
      menu->adjustSize();
      return later([this, owned, name] { save(*owned, name); });
    }
    if (name == QLatin1String("close")) {
      // Opens the close dialog, then saves and closes each visible top-level widget whose parent
      // is the main window.
      window.showCloseDialog(0, 1);
      return later([this, name] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
          if (top != &window && top->isVisible() && top->parentWidget() == &window) {
            save(*top, name);
            top->close();
          }
        }
      });
    }
    debugLog(("screenshots: unknown view " + name).toStdString());
    ++failures;
    step();
  }

  void step() {
    if (next >= names.size()) {
      // After the last name the event loop ends, returning 0 when nothing failed and 1 otherwise.
      QApplication::exit(failures == 0 ? 0 : 1);
      return;
    }
    shoot(names[next++]);
  }
};

}  // namespace

void startScreenshots(CQelMainWnd& window, const QString& folder, const QStringList& names, int settleMs) {
  QDir().mkpath(folder);
  // The skin part of every file name is the last path component of the loader's skin folder.
  auto shooter = std::make_shared<Shooter>(
      Shooter{window, folder, QFileInfo(window.loader().skinFolder()).fileName(), names, settleMs});
  // Kept alive by the timers' closures until the last step.
  QTimer::singleShot(settleMs, &window, [shooter] { shooter->step(); });
  // The static also holds the latest shooter, so a later call replaces the one kept before.
  static std::shared_ptr<Shooter> keep;
  keep = shooter;
}

}  // namespace qel::ui
