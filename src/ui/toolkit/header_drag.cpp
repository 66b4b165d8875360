#include "ui/toolkit/header_drag.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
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

// Without the desktop's frame a message box would lose its title: it is drawn here as
// the box's own header instead, above the box's layout, and the box is kept wide
// enough for it (the box sizes itself to its text and buttons only, when shown).
class MessageBoxTitle : public QObject {
 public:
  explicit MessageBoxTitle(QMessageBox& box) : QObject(&box), box_(box), label_(qtOwned<QLabel>(&box)) {
    setObjectName(kTitleName);
    label_->setObjectName(kTitleName);
    label_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);  // the drag starts on the box
    box.installEventFilter(this);
    retitle();
  }

  static inline const QString kTitleName = QStringLiteral("msgbox_title");

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &box_) return false;
    switch (event->type()) {
      case QEvent::WindowTitleChange:
        retitle();
        break;
      case QEvent::Show:  // seen before the box sizes itself
        retitle();
        makeRoom();
        break;
      case QEvent::Resize:
        place();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  static constexpr int kHeight = 34;
  static constexpr int kSide = 14;

  void retitle() {
    const QString title = box_.windowTitle().trimmed();
    label_->setText(title);
    label_->setVisible(!title.isEmpty());
    box_.setContentsMargins(0, title.isEmpty() ? 0 : kHeight, 0, 0);
    place();
  }
  void makeRoom() {
    box_.ensurePolished();
    label_->ensurePolished();
    auto* buttons = box_.findChild<QDialogButtonBox*>();
    if (!buttons || !box_.layout() || label_->isHidden()) return;
    // The buttons row spans the box, so its least width is the box's least width.
    const QMargins margins = box_.layout()->contentsMargins();
    buttons->setMinimumWidth(label_->sizeHint().width() + 2 * kSide - margins.left() - margins.right());
  }
  void place() { label_->setGeometry(kSide, 0, std::max(0, box_.width() - 2 * kSide), kHeight); }

  QMessageBox& box_;
  QLabel* label_;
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
  if (!box.findChild<QObject*>(MessageBoxTitle::kTitleName, Qt::FindDirectChildrenOnly)) qtOwned<MessageBoxTitle>(box);
  // The text is most of the box: a press on it moves the box rather than selecting a link.
  if (auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    text->setTextInteractionFlags(Qt::NoTextInteraction);
  }
}

}  // namespace qel::ui
