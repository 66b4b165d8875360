/*
 * Draws a ring of twelve rounded spokes that advances one spoke every 80 ms while its basic timer
 * runs. Painting draws nothing once the timer stops, so stop() only needs a repaint to clear it.
 */
#include "ui/toolkit/busy_indicator.h"

#include <QPainter>
#include <QTimerEvent>
#include <algorithm>

namespace qel::ui {
namespace {
constexpr int kSpokes = 12;
constexpr int kStepMs = 80;
}  // namespace

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {}

void BusyIndicator::start() {
  if (!timer_.isActive()) timer_.start(kStepMs, this);
}

void BusyIndicator::stop() {
  timer_.stop();
  update();
}

void BusyIndicator::setColor(const QColor& color) {
  color_ = color;
  update();
}

void BusyIndicator::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_.timerId()) return QWidget::timerEvent(event);
  // The step wraps within 0 to 11, so the solid spoke walks round the ring.
  step_ = (step_ + 1) % kSpokes;
  update();
  emit stepped();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
  if (!isRunning()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int side = std::min(width(), height());
  painter.translate(width() / 2.0, height() / 2.0);
  // Drawing happens in a 100-unit square centred in the widget and scaled to its shorter side.
  painter.scale(side / 100.0, side / 100.0);
  for (int i = 0; i < kSpokes; ++i) {
    QColor spoke = color_;
    // The spoke at the current step is solid; the ones behind it fade out.
    const int age = (step_ - i + kSpokes) % kSpokes;
    // Example: at step 3, spoke 3 has age 0 and alpha 1, and spoke 4 has age 11 and alpha 1/12.
    spoke.setAlphaF(1.0 - age / static_cast<double>(kSpokes));
    painter.save();
    painter.rotate(i * 360.0 / kSpokes);
    painter.setPen(Qt::NoPen);
    painter.setBrush(spoke);
    painter.drawRoundedRect(QRectF(-4, -46, 8, 22), 4, 4);
    painter.restore();
  }
}

}  // namespace qel::ui
