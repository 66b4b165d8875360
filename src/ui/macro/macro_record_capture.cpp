/*
 * Makes one widget the only receiver of keys while a recording runs. start installs this object as
 * that widget's event filter and grabs the keyboard, and stop undoes both. Each key press and
 * release goes through translateKeyEvent and, when that yields a stroke, on to the sink. When the
 * target is hidden, the hidden callback runs.
 */
#include "ui/macro/macro_record_capture.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace qel::ui {

MacroRecordCapture::MacroRecordCapture(StrokeSink sink, QObject* parent) : QObject(parent), sink_(std::move(sink)) {}

MacroRecordCapture::~MacroRecordCapture() { stop(); }

void MacroRecordCapture::start(QWidget& target) {
  // Starting again on the same target does nothing.
  if (target_ == &target) return;
  stop();
  target_ = &target;
  target.installEventFilter(this);
  target.grabKeyboard();
  target.setFocus(Qt::OtherFocusReason);
}

void MacroRecordCapture::stop() {
  if (!target_) return;
  target_->removeEventFilter(this);
  target_->releaseKeyboard();
  target_ = nullptr;
}

bool MacroRecordCapture::eventFilter(QObject* watched, QEvent* event) {
  if (watched != target_) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Taken as an ordinary key, so no shortcut of the window acts on it.
      event->accept();
      return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(event);
      const auto stroke = translateKeyEvent(
          NativeKeyEvent{key->nativeScanCode(), event->type() == QEvent::KeyPress, key->isAutoRepeat()});
      if (stroke && sink_) sink_(*stroke);
      // Consumed even when no stroke results, so the target never sees the key.
      return true;
    }
    case QEvent::Hide:
      if (hidden_) hidden_();
      return false;
    default:
      return false;
  }
}

}  // namespace qel::ui
