#include "ui/toolkit/window_title_room.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLayout>
#include <QMessageBox>

namespace qel::ui {
namespace {

// The title bar's icon and its minimise, maximise and close buttons with their gaps,
// as the common desktops draw them (about a square of 32 px each, and margins).
constexpr int kTitleBarButtonsWidth = 4 * 32 + 24;

}  // namespace

int windowTitleRoom(const QWidget& window) {
  // Title bars show their text in bold.
  QFont font = window.font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + kTitleBarButtonsWidth;
}

void fitTitle(QMessageBox& box) {
  // The style sheet's font is the one the title is measured in.
  box.ensurePolished();
  // The box takes the width its layout asks for; the buttons row spans all of it.
  auto* buttons = box.findChild<QDialogButtonBox*>();
  if (!buttons || !box.layout()) return;
  const QMargins margins = box.layout()->contentsMargins();
  buttons->setMinimumWidth(windowTitleRoom(box) - margins.left() - margins.right());
}

}  // namespace qel::ui
