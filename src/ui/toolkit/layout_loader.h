#pragma once
// Builds windows and pages from the skin's layout files at run time, so a skin
// can change layout and images without a rebuild.
//
// Layout names map one to one onto Qt Designer files inside the skin folder: the
// name's ".xml" ending becomes ".ui" and any folders stay, so "MainWnd.xml" is
// "<skin>/MainWnd.ui", "tray_menu.xml" is "<skin>/tray_menu.ui" and
// "MouseDock/mousekey.xml" is "<skin>/MouseDock/mousekey.ui". Image paths inside
// a layout are relative to the skin folder.
//
// The program's own controls are made by the loader's creation callback, by the
// class name written in the layout: "AnimatedTabLayout", "CustomContainer",
// "BusyIndicator", "ColorPalette", and every "QComboBox" becomes a ComboBox.
// Pages may register more. A CustomContainer whose "source" property names a
// layout is filled with that layout. A layout that cannot be read, is not valid
// markup or names an unknown control class gives an error naming the file.

#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace qel::ui {

struct LoadedLayout {
  std::unique_ptr<QWidget> root;  // null on failure
  QString error;                  // names the file and what is wrong with it
  explicit operator bool() const { return root != nullptr; }
};

// How a layout is built into a window that carries the layout's style sheet itself.
struct LayoutLoadOptions {
  QWidget* parent = nullptr;  // the top widget is made as its child
  // Given the top widget's style sheet (when it has one) before any control is made;
  // the top widget is then built without it. Every control is styled once, by the
  // sheet wherever the caller put it, instead of once by the top widget's and again
  // when it moves.
  std::function<void(const QString&)> takeStyleSheet;
};

class LayoutLoader {
 public:
  using ControlFactory = std::function<std::unique_ptr<QWidget>()>;

  explicit LayoutLoader(QString skinFolder);

  const QString& skinFolder() const { return skinFolder_; }
  void setSkinFolder(QString skinFolder) { skinFolder_ = std::move(skinFolder); }

  static QString fileNameFor(const QString& layoutName);
  QString pathFor(const QString& layoutName) const;

  // Adds (or replaces) the control made for a class name of the layouts.
  void registerControl(const QString& className, ControlFactory factory);

  LoadedLayout load(const QString& layoutName) const;
  LoadedLayout load(const QString& layoutName, const LayoutLoadOptions& options) const;

 private:
  LoadedLayout loadNested(const QString& layoutName, int depth, const LayoutLoadOptions& options) const;

  QString skinFolder_;
  QHash<QString, ControlFactory> factories_;
};

}  // namespace qel::ui
