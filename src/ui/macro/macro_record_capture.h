#pragma once
// The keyboard capture of a macro recording: while it runs, one widget grabs the
// keyboard, so every key press and release of the session reaches it (and no other
// program, where the window system grants grabs), and the events are turned into
// (message, set-1 scan code) strokes for the recorder. Auto-repeat and keys without
// a scan code give nothing; nothing a captured key would do on the page happens.

#include <QObject>
#include <QPointer>
#include <functional>

#include "platform/key_event_translation.h"

class QWidget;

namespace qel::ui {

class MacroRecordCapture : public QObject {
 public:
  using StrokeSink = std::function<void(const KeyStroke&)>;

  explicit MacroRecordCapture(StrokeSink sink, QObject* parent = nullptr);
  ~MacroRecordCapture() override;

  // Called when the target is hidden while the capture runs (its page was left, its
  // window closed): the keys would go to a place the user no longer sees.
  void setOnTargetHidden(std::function<void()> hidden) { hidden_ = std::move(hidden); }

  // Grabs the keyboard for target (giving it the focus) until stop(). A capture
  // already running moves to the new target.
  void start(QWidget& target);
  void stop();
  bool running() const { return target_ != nullptr; }
  QWidget* target() const { return target_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  StrokeSink sink_;
  std::function<void()> hidden_;
  QPointer<QWidget> target_;
};

}  // namespace qel::ui
