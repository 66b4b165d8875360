#pragma once
// The animated busy indicator: a ring of spokes turning while it runs. Whether it
// is visible is the page's business; start() and stop() only run the animation.

#include <QBasicTimer>
#include <QColor>
#include <QWidget>

namespace qel::ui {

class BusyIndicator : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool running READ isRunning WRITE setRunning)
  Q_PROPERTY(QColor color READ color WRITE setColor)

 public:
  explicit BusyIndicator(QWidget* parent = nullptr);

  void start();
  void stop();
  bool isRunning() const { return timer_.isActive(); }
  void setRunning(bool running) { running ? start() : stop(); }

  QColor color() const { return color_; }
  void setColor(const QColor& color);

  QSize sizeHint() const override { return {32, 32}; }

 signals:
  void stepped();  // one step of the animation (for whoever wants to follow it)

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  QBasicTimer timer_;
  QColor color_{0x30, 0x90, 0xf0};
  int step_ = 0;
};

}  // namespace qel::ui
