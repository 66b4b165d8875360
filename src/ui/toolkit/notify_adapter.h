#pragma once
// Turns the Qt signals and events of a window's controls into notifications for
// the window's one handler. Only named controls notify; Qt's own inner parts
// (names beginning with "qt_") do not. Which signal gives which notification:
//   buttons: clicked -> "click"; toggled -> "selectchanged" (for an option in a
//     group or an auto-exclusive one only when it becomes selected, for a check
//     box on every change);
//   sliders: dragged -> "movevaluechanged"; released, or moved by key or page
//     click -> "valuechanged" (never for a value set by the program);
//   line edits: Enter -> "return"; user edits -> "textchanged";
//   combo boxes: user choice -> "itemselect"; list opening -> "predropdown", "dropdown";
//   lists and trees: current item -> "itemselect"; click -> "itemclick"; right
//     button -> "itemrclick"; tree double click -> "treeitemdbclick";
//   menus: chosen action -> "itemclick" named after the action;
//   colour palette: pick -> "colorchanged";
//   every named control: focus in/out -> "setfocus"/"killfocus", mouse over -> "mouseenter"/"mouseleave".
// "selectchanged" comes before "click" for a clicked option (Qt's order).

#include <QObject>
#include <functional>

#include "ui/toolkit/notification.h"

class QMenu;
class QWidget;

namespace qel::ui {

class NotifyAdapter : public QObject {
 public:
  using Sink = std::function<void(const Notification&)>;
  explicit NotifyAdapter(Sink sink, QObject* parent = nullptr);

  // Connects root and every control below it; safe to repeat on a grown tree.
  void attach(QWidget* root);
  void attachMenu(QMenu& menu);

  // Hands a notification to the sink; what every connection ends in.
  void deliver(const Notification& notification) const;
  void deliver(QObject* sender, QLatin1String type, std::int64_t wParam = 0, std::int64_t lParam = 0) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void attachOne(QWidget& widget);

  Sink sink_;
};

}  // namespace qel::ui
