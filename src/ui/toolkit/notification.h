#pragma once
// A notification from a window's control: what happened, to which control (by
// name), and two numbers whose meaning depends on the kind (below).

#include <QLatin1String>
#include <QPointer>
#include <QString>
#include <any>
#include <cstdint>

class QObject;
class QTreeWidgetItem;

namespace qel::ui {

struct Notification {
  QString type;        // one of the names in `notify` below, or a page's own name
  QString senderName;  // objectName of the control
  std::int64_t wParam = 0;
  std::int64_t lParam = 0;
  QPointer<QObject> sender;             // the control or menu action; null for made-up notifications
  QTreeWidgetItem* treeItem = nullptr;  // tree notifications: the item, valid only during the call
  std::any payload;                     // a record some page notifications carry (a device reply)
};

// Kinds of notification and their numbers. For tree items "row" means: wParam the
// item's row under its parent, lParam the parent's row (-1 for a top-level item).
namespace notify {
inline constexpr QLatin1String windowInit{"windowinit"};        // once, after the window is first shown
inline constexpr QLatin1String click{"click"};                  // button clicked; wParam: checked
inline constexpr QLatin1String selectChanged{"selectchanged"};  // option selected, check box changed; wParam: checked
inline constexpr QLatin1String itemSelect{"itemselect"};  // current row of a list or combo box; wParam new, lParam old
inline constexpr QLatin1String itemClick{"itemclick"};    // list or tree item, or menu action, clicked; wParam row
inline constexpr QLatin1String itemRightClick{"itemrclick"};            // wParam row
inline constexpr QLatin1String treeItemDoubleClick{"treeitemdbclick"};  // wParam row
inline constexpr QLatin1String valueChanged{"valuechanged"};            // slider value committed; wParam value
inline constexpr QLatin1String moveValueChanged{"movevaluechanged"};    // slider dragged; wParam value
inline constexpr QLatin1String setFocus{"setfocus"};
inline constexpr QLatin1String killFocus{"killfocus"};
inline constexpr QLatin1String returnKey{"return"};         // Enter in an edit
inline constexpr QLatin1String textChanged{"textchanged"};  // edit text changed by the user
inline constexpr QLatin1String preDropDown{"predropdown"};  // combo box list about to open
inline constexpr QLatin1String dropDown{"dropdown"};        // combo box list open
inline constexpr QLatin1String mouseEnter{"mouseenter"};
inline constexpr QLatin1String mouseLeave{"mouseleave"};
inline constexpr QLatin1String colorChanged{"colorchanged"};  // colour palette pick; wParam 0xAARRGGBB
inline constexpr QLatin1String trayClick{"trayclick"};        // notification icon, left button
inline constexpr QLatin1String trayDoubleClick{"traydbclick"};
inline constexpr QLatin1String trayRightClick{"trayrclick"};
}  // namespace notify

}  // namespace qel::ui
