/*
 * Keeps one band frame as a child of the page root. The frame is rebuilt when the root changes,
 * and its text, retry button and geometry are updated on each show(). The retry callback is stored
 * before any check, and the button's slot calls whichever callback the latest show() stored.
 */
#include "ui/shell/device_notice_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/toolkit/qt_owned.h"

namespace qel::ui {

namespace {

constexpr int kBandHeight = 48;

}  // namespace

void DeviceNoticeBar::show(QWidget* root, const std::optional<shell::PageNotice>& notice, const QString& retryText,
                           std::function<void()> retry) {
  retry_ = std::move(retry);
  if (!root) return;
  // A frame parented to an earlier root is scheduled for deletion and the pointer cleared, so a
  // new frame is built on the current root.
  if (frame_ && frame_->parentWidget() != root) {
    frame_->deleteLater();
    frame_ = nullptr;
  }
  if (!frame_) {
    frame_ = qtOwned<QFrame>(root);
    frame_->setObjectName(QStringLiteral("device_notice"));
    frame_->setStyleSheet(
        QStringLiteral("#device_notice { background: #fff4d6; border-bottom: 1px solid #d9a400; }"
                       "#device_notice QLabel { color: #3a2e00; }"));
    auto* layout = qtOwned<QHBoxLayout>(frame_.data());
    layout->setContentsMargins(12, 4, 12, 4);
    auto* text = qtOwned<QLabel>(frame_.data());
    text->setObjectName(QStringLiteral("device_notice_text"));
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    auto* button = qtOwned<QPushButton>(frame_.data());
    button->setObjectName(QStringLiteral("device_notice_retry"));
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, frame_.data(), [this] {
      if (retry_) retry_();
    });
  }
  if (!notice) {
    frame_->hide();
    return;
  }
  frame_->findChild<QLabel*>(QStringLiteral("device_notice_text"))->setText(QString::fromStdString(notice->text));
  auto* button = frame_->findChild<QPushButton*>(QStringLiteral("device_notice_retry"));
  button->setText(retryText);
  button->setVisible(notice->retry);
  // Sized to the root's width at the moment of showing, at a fixed 48-pixel height; it follows
  // later root resizes only through the next show().
  frame_->setGeometry(0, 0, root->width(), kBandHeight);
  frame_->show();
  frame_->raise();
}

}  // namespace qel::ui
