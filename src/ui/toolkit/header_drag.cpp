#include "ui/toolkit/header_drag.h"

#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <optional>

#include "platform/debug_log.h"
#include "ui/toolkit/qt_owned.h"

namespace qel::ui {
namespace {

const QString kDragName = QStringLiteral("qel_header_drag");

// Watches the window itself: a press on a label of the header is not taken by the
// label, so it reaches the window, while a press on the header's close button is
// taken by the button and never starts a drag.
class HeaderDrag : public QObject {
 public:
  HeaderDrag(QWidget& window, QString headerName)
      : QObject(&window), window_(window), headerName_(std::move(headerName)) {
    setObjectName(kDragName);
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !onHeader(mouse->position().toPoint())) return false;
        grab_ = Grab{mouse->globalPosition().toPoint(), window_.pos()};
        return true;
      }
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!grab_) return false;
        if (!(mouse->buttons() & Qt::LeftButton)) {
          grab_.reset();
          return false;
        }
        window_.move(grab_->windowAt + (mouse->globalPosition().toPoint() - grab_->pressAt));
        return true;
      }
      case QEvent::MouseButtonRelease:
        if (!grab_ || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        grab_.reset();
        return true;
      default:
        return false;
    }
  }

 private:
  struct Grab {
    QPoint pressAt;   // global
    QPoint windowAt;  // the window's position then
  };

  bool onHeader(const QPoint& windowPoint) const {
    if (headerName_.isEmpty()) return true;
    for (QWidget* hit = window_.childAt(windowPoint); hit && hit != &window_; hit = hit->parentWidget()) {
      if (hit->objectName() == headerName_) return true;
    }
    return false;
  }

  QWidget& window_;
  QString headerName_;
  std::optional<Grab> grab_;
};

}  // namespace

void makeFramelessDraggable(QWidget& window, const QString& headerName) {
  // A plain child widget has no window type yet: it becomes a dialog; a tool window stays one.
  Qt::WindowFlags flags = window.windowFlags();
  if (!(flags & Qt::Window)) flags |= Qt::Dialog;
  window.setWindowFlags(flags | Qt::FramelessWindowHint);
  if (window.findChild<QObject*>(kDragName, Qt::FindDirectChildrenOnly)) return;
  qtOwned<HeaderDrag>(window, headerName);
}

void makeSkinMessageBox(QMessageBox& box) {
  if (QWidget* owner = box.parentWidget()) box.setStyleSheet(owner->window()->styleSheet());
  makeFramelessDraggable(box, QString());
  // The text is most of the box: a press on it moves the box rather than selecting a link.
  if (auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    text->setTextInteractionFlags(Qt::NoTextInteraction);
  }
}

}  // namespace qel::ui
