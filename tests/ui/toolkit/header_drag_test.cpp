// Frameless popups are moved by their own header: a left-button drag that starts on
// the header (or its title label) moves the window by the pointer's travel; a drag
// on the header's close button or on the body moves nothing.

#include "ui/toolkit/header_drag.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/toolkit/qt_owned.h"

namespace qel::ui {
namespace {

// A popup as the skins lay them out: a header with a title and a close button over a body.
struct Popup {
  // Destroying owner takes the window and its parts with it. Each member is passed a parent
  // declared above it, so the declaration order is what gives each part its parent in time.
  QWidget owner;
  QWidget* window = qtOwned<QWidget>(&owner);
  QWidget* header = qtOwned<QWidget>(window);
  QWidget* title = qtOwned<QLabel>(QStringLiteral("Title"), header);
  QWidget* close = qtOwned<QPushButton>(QStringLiteral("x"), header);
  QWidget* bodyButton = qtOwned<QPushButton>(QStringLiteral("OK"), window);
  QWidget* bodyText = qtOwned<QLabel>(QStringLiteral("Body"), window);

  Popup() {
    // The drag tests rely on the header being recognised by this object name, both for itself and
    // for the title inside it.
    header->setObjectName(kPopupHeaderName);
    auto* row = qtOwned<QHBoxLayout>(header);
    row->addWidget(title);
    row->addWidget(close);
    auto* column = qtOwned<QVBoxLayout>(window);
    column->addWidget(header);
    column->addWidget(bodyText);
    column->addWidget(bodyButton);
    window->resize(300, 200);
    // Modality is set before makeFramelessDraggable, so the first test can check that it survives
    // the change of window flags.
    window->setWindowModality(Qt::WindowModal);
    makeFramelessDraggable(*window);
    // Placing and showing the window gives mapToGlobal real screen points for the synthetic
    // events.
    window->move(100, 100);
    window->show();
  }
};

// Sends one synthetic mouse event straight to target. Press and release carry LeftButton as the
// changing button and moves carry NoButton, while buttons is the state held during the event. The
// local point is mapped back from the global one so both agree.
void send(QWidget& target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
  const QPointF local = target.mapFromGlobal(QPointF(global));
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, local, local, QPointF(global), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

// Press at the middle of target, move by delta in two steps, release.
void drag(QWidget& target, QPoint delta) {
  const QPoint start = target.mapToGlobal(target.rect().center());
  send(target, QEvent::MouseButtonPress, start, Qt::LeftButton);
  // The first move goes only halfway (the delta divided by 2, rounded). So a handler that reacted
  // to one move alone, instead of measuring from the press, would end at the wrong place.
  send(target, QEvent::MouseMove, start + delta / 2, Qt::LeftButton);
  send(target, QEvent::MouseMove, start + delta, Qt::LeftButton);
  send(target, QEvent::MouseButtonRelease, start + delta, Qt::NoButton);
}

// makeFramelessDraggable must add FramelessWindowHint and leave the window usable. The popup's
// plain child widget ends up a Dialog window, still parented to owner and still modal, while a
// window already of Tool type stays a Tool.
TEST(HeaderDragTest, TheWindowIsAFramelessDialogThatKeepsItsModality) {
  Popup popup;
  const Qt::WindowFlags flags = popup.window->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_EQ(popup.window->windowModality(), Qt::WindowModal);
  EXPECT_EQ(popup.window->parentWidget(), &popup.owner);

  QWidget tool;
  tool.setWindowFlags(Qt::Tool);
  makeFramelessDraggable(tool);
  EXPECT_EQ(tool.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(tool.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST(HeaderDragTest, ADragOnTheHeaderMovesTheWindowByThePointersTravel) {
  struct Case {
    const char* where;
    QWidget* Popup::*target;
  };
  // Member pointers run one loop body against a fresh Popup for each part. The title label case
  // checks that a press on a child of the header counts as a press on the header.
  for (const Case& c : {Case{"header", &Popup::header}, Case{"title label", &Popup::title}}) {
    SCOPED_TRACE(c.where);
    Popup popup;
    QWidget* target = popup.*(c.target);
    const QPoint before = popup.window->pos();
    drag(*target, QPoint(37, -21));
    // Equality with the exact delta shows the window followed the pointer one to one, with no jump
    // from where the press landed.
    EXPECT_EQ(popup.window->pos(), before + QPoint(37, -21));
    // The drag ended with the release: a later move with no button pressed moves nothing.
    send(*target, QEvent::MouseMove, target->mapToGlobal(QPoint(1, 1)) + QPoint(50, 50), Qt::NoButton);
    EXPECT_EQ(popup.window->pos(), before + QPoint(37, -21));
  }
}

TEST(HeaderDragTest, ADragElsewhereLeavesTheWindowWhereItIs) {
  struct Case {
    const char* where;
    QWidget* Popup::*target;
  };
  // The close button sits inside the header yet must not start a drag, so its clicks stay its own.
  // The other two widgets are in the body, outside the header.
  for (const Case& c : {Case{"close button", &Popup::close}, Case{"body button", &Popup::bodyButton},
                        Case{"body text", &Popup::bodyText}}) {
    SCOPED_TRACE(c.where);
    Popup popup;
    const QPoint before = popup.window->pos();
    drag(*(popup.*(c.target)), QPoint(40, 40));
    EXPECT_EQ(popup.window->pos(), before);
  }
}

TEST(HeaderDragTest, AMessageBoxIsFramelessMovedByItsBodyAndStyledLikeItsOwner) {
  QWidget owner;
  owner.setStyleSheet(QStringLiteral("QMessageBox { background: #123456; }"));
  QMessageBox box(QMessageBox::Information, QStringLiteral("Notice"), QStringLiteral("Text"), QMessageBox::Ok, &owner);
  // makeSkinMessageBox copies the owner's style sheet onto the box and makes it a frameless
  // dialog. A message box has no header, so its icon and text labels act as the drag area while
  // its buttons do not.
  makeSkinMessageBox(box);
  EXPECT_TRUE(box.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(box.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_EQ(box.styleSheet(), owner.styleSheet());
  box.move(50, 50);
  box.show();
  // These are the object names of the box's icon and text labels. The box is shown first so that
  // they exist and are laid out before they are found and dragged.
  for (const char* part : {"qt_msgboxex_icon_label", "qt_msgbox_label"}) {
    auto* label = box.findChild<QLabel*>(QString::fromLatin1(part));
    ASSERT_NE(label, nullptr) << part;
    const QPoint before = box.pos();
    drag(*label, QPoint(10, 20));
    EXPECT_EQ(box.pos(), before + QPoint(10, 20)) << part;
  }
  const QPoint before = box.pos();
  drag(*box.button(QMessageBox::Ok), QPoint(10, 20));
  EXPECT_EQ(box.pos(), before);
}

}  // namespace
}  // namespace qel::ui
