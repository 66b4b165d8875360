#pragma once
// Texts that do not fit their control: every visible label, button, check box, option,
// group box title, tab and window title below a widget, measured with the control's own
// font and style sheet, as the user would see it drawn.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QToolButton>

namespace qel::test {

namespace clipped_detail {

inline QString line(const QString& where, const QWidget& control, const QString& text, int need, int has) {
  return QStringLiteral("%1: %2 '%3' needs %4px, has %5px")
      .arg(where,
           control.objectName().isEmpty() ? QString::fromLatin1(control.metaObject()->className())
                                          : control.objectName(),
           text)
      .arg(need)
      .arg(has);
}

inline bool isRichText(const QLabel& label) {
  return label.textFormat() == Qt::RichText ||
         (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

// The width a text takes on one line per paragraph, mnemonics removed.
inline QSize textSize(const QWidget& control, const QString& text) {
  return control.fontMetrics().size(Qt::TextShowMnemonic, text);
}

inline void label(const QLabel& label, const QString& where, QStringList& cut) {
  const QString text = label.text();
  if (text.isEmpty() || isRichText(label)) return;
  const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
  if (label.wordWrap()) {
    // Wrapped: the lines it breaks into at its width must all be below one another in it.
    const int need = label.heightForWidth(label.width());
    if (need > label.height()) cut << line(where, label, text, need, label.height()) + QStringLiteral(" high");
    return;
  }
  const QSize need = textSize(label, text) + QSize(label.indent() > 0 ? label.indent() : 0, 0);
  if (need.width() > room.width())
    cut << line(where, label, text, need.width(), room.width());
  else if (need.height() > room.height() + 2) {
    cut << line(where, label, text, need.height(), room.height()) + QStringLiteral(" high");
  }
}

inline void button(const QAbstractButton& button, const QString& where, QStringList& cut) {
  const QString text = button.text();
  if (text.isEmpty()) return;
  if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
    // The room the style (and its sheet's padding and border) leaves for icon and text.
    QStyleOptionButton option;
    option.initFrom(push);
    option.text = text;
    option.icon = push->icon();
    option.iconSize = push->iconSize();
    if (push->menu()) option.features |= QStyleOptionButton::HasMenu;
    const QRect room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    int need = textSize(button, text).width();
    if (!push->icon().isNull()) need += push->iconSize().width() + 4;
    if (push->menu()) need += push->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push);
    if (need > room.width()) cut << line(where, button, text, need, room.width());
    return;
  }
  if (const auto* tool = qobject_cast<const QToolButton*>(&button)) {
    if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
  }
  // Check boxes, options and tool buttons: text, indicator or icon, spacing and padding
  // are all in their size hint, and nothing else is.
  const int need = button.sizeHint().width();
  if (need > button.width()) cut << line(where, button, text, need, button.width());
}

inline void groupBox(const QGroupBox& box, const QString& where, QStringList& cut) {
  if (box.title().isEmpty()) return;
  QStyleOptionGroupBox option;
  option.initFrom(&box);
  option.text = box.title();
  option.lineWidth = 1;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (box.isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
  QRect title = box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
  if (box.isCheckable()) {
    title |= box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, &box);
  }
  const int need = title.width() + 2 * std::max(0, title.left());
  if (need > box.width()) cut << line(where, box, box.title(), need, box.width());
}

inline void tabs(const QTabBar& bar, const QString& where, QStringList& cut) {
  for (int index = 0; index < bar.count(); ++index) {
    if (!bar.isTabVisible(index) || bar.tabText(index).isEmpty()) continue;
    // The room the style leaves for the text once icon, close button and padding are in.
    QStyleOptionTab option;
    option.initFrom(&bar);
    option.shape = bar.shape();
    option.text = bar.tabText(index);
    option.icon = bar.tabIcon(index);
    option.iconSize = bar.iconSize();
    option.rect = bar.tabRect(index);
    const int need = textSize(bar, option.text).width();
    const int has = bar.style()->subElementRect(QStyle::SE_TabBarTabText, &option, &bar).width();
    if (need > has) {
      cut << line(where, bar, bar.tabText(index), need, has) + QStringLiteral(" (tab %1)").arg(index);
    }
  }
}

// A window with a title bar the desktop draws: its title beside the bar's buttons.
inline void windowTitle(const QWidget& window, const QString& where, QStringList& cut) {
  if (!window.isWindow() || qobject_cast<const QMenu*>(&window)) return;
  if (window.windowFlags().testFlag(Qt::FramelessWindowHint) || window.windowType() == Qt::Popup) return;
  const QString title = window.windowTitle();
  if (title.trimmed().isEmpty()) {
    cut << QStringLiteral("%1: window %2 has no title").arg(where, window.objectName());
    return;
  }
  // Title bars show their text in bold beside the bar's icon and its three buttons
  // (about a square of 32 px each, and margins).
  QFont bold = window.font();
  bold.setBold(true);
  const int need = QFontMetrics(bold).horizontalAdvance(title) + 4 * 32 + 24;
  if (need > window.width()) cut << line(where, window, title, need, window.width()) + QStringLiteral(" (title)");
}

}  // namespace clipped_detail

// Lines "<where>: <objectName> '<text>' needs Wpx, has Hpx" for each cut text of the
// visible controls in root (root included); names in allowed are skipped.
inline QStringList clippedTexts(const QWidget& root, const QString& where, const QSet<QString>& allowed = {}) {
  QStringList cut;
  const auto skipped = [&](const QWidget& control) {
    return !control.isVisible() || allowed.contains(control.objectName()) ||
           control.objectName().startsWith(QLatin1String("qt_scrollarea"));
  };
  clipped_detail::windowTitle(root, where, cut);
  QList<const QWidget*> controls{&root};
  for (const QWidget* child : root.findChildren<QWidget*>()) controls << child;
  for (const QWidget* control : controls) {
    // A window of its own (a popup of this one) is walked as its own view.
    if (skipped(*control) || control->window() != root.window()) continue;
    if (const auto* label = qobject_cast<const QLabel*>(control))
      clipped_detail::label(*label, where, cut);
    else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
      clipped_detail::button(*button, where, cut);
    } else if (const auto* box = qobject_cast<const QGroupBox*>(control)) {
      clipped_detail::groupBox(*box, where, cut);
    } else if (const auto* bar = qobject_cast<const QTabBar*>(control)) {
      clipped_detail::tabs(*bar, where, cut);
    }
  }
  return cut;
}

}  // namespace qel::test
