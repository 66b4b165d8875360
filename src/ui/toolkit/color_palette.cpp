/*
 * Lets the user pick a colour from a hue and saturation field, drawn into a cached image, and a
 * brightness strip at the right edge. Hue and saturation are kept apart from the current colour,
 * so their mark holds its place for greys. A press chooses the part under the pointer. Each move
 * until release picks only inside that part and emits colorPicked with the resulting opaque RGB
 * value.
 */
#include "ui/toolkit/color_palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace qel::ui {
namespace {
constexpr int kStripWidth = 16;
constexpr int kGap = 6;

// Maps an offset along a span of pixels onto 0..top, clamped at both ends. Example: offset 50 in a
// span of 101 with top 359 gives 50*359/100 = 179. A span of one pixel or less gives 0.
int scaled(int offset, int span, int top) { return span <= 1 ? 0 : std::clamp(offset, 0, span - 1) * top / (span - 1); }
}  // namespace

ColorPalette::ColorPalette(QWidget* parent) : QWidget(parent) { setMinimumSize(60, 40); }

// The field stays at least one pixel wide, even when the widget is narrower than the strip and
// gap.
QRect ColorPalette::fieldRect() const { return {0, 0, std::max(1, width() - kStripWidth - kGap), height()}; }

QRect ColorPalette::stripRect() const { return {width() - kStripWidth, 0, kStripWidth, height()}; }

void ColorPalette::setColor(QRgb rgb) {
  // Alpha is dropped: the colour is rebuilt from red, green and blue only.
  current_ = QColor::fromRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
  if (current_.hsvHue() >= 0) hue_ = current_.hsvHue();
  saturation_ = current_.hsvSaturation();
  update();
}

void ColorPalette::resizeEvent(QResizeEvent*) {
  const QRect field = fieldRect();
  // The image is rebuilt only on resize, one pixel per field pixel: hue across, saturation falling
  // from 255 at the top to 0 at the bottom, all at full brightness.
  field_ = QImage(field.size(), QImage::Format_RGB32);
  for (int y = 0; y < field.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(field_.scanLine(y));
    const int saturation = 255 - scaled(y, field.height(), 255);
    for (int x = 0; x < field.width(); ++x)
      line[x] = QColor::fromHsv(scaled(x, field.width(), 359), saturation, 255).rgb();
  }
}

void ColorPalette::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect field = fieldRect();
  const QRect strip = stripRect();
  painter.drawImage(field.topLeft(), field_);
  QLinearGradient brightness(strip.topLeft(), strip.bottomLeft());
  // The strip runs from the held hue and saturation at full brightness down to black.
  brightness.setColorAt(0, QColor::fromHsv(hue_, saturation_, 255));
  brightness.setColorAt(1, Qt::black);
  painter.fillRect(strip, brightness);

  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 2));
  painter.setBrush(Qt::NoBrush);
  const QPointF mark(field.left() + hue_ * (field.width() - 1) / 359.0,
                     field.top() + (255 - saturation_) * (field.height() - 1) / 255.0);
  painter.drawEllipse(mark, 5, 5);
  // Brightness is read from the current colour rather than kept apart, so the strip mark follows
  // setColor directly.
  const double level = strip.top() + (255 - current_.value()) * (strip.height() - 1) / 255.0;
  painter.drawRect(QRectF(strip.left() - 2, level - 2, strip.width() + 4, 4));
}

void ColorPalette::pickAt(QPoint position) {
  if (dragging_ == Part::field) {
    const QRect field = fieldRect();
    hue_ = scaled(position.x() - field.left(), field.width(), 359);
    saturation_ = 255 - scaled(position.y() - field.top(), field.height(), 255);
    // A pick in the field of a black colour would stay black: take full brightness then.
    const int value = current_.value() == 0 ? 255 : current_.value();
    current_ = QColor::fromHsv(hue_, saturation_, value);
  } else if (dragging_ == Part::strip) {
    const QRect strip = stripRect();
    // The strip keeps hue and saturation and changes only the brightness, from 255 at the top to 0
    // at the bottom.
    current_ = QColor::fromHsv(hue_, saturation_, 255 - scaled(position.y() - strip.top(), strip.height(), 255));
  } else {
    return;
  }
  update();
  emit colorPicked(color());
}

void ColorPalette::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPoint position = event->position().toPoint();
  // The strip is tested first. A press outside both parts sets none, so pickAt and later moves
  // pick nothing.
  dragging_ = stripRect().contains(position) ? Part::strip : fieldRect().contains(position) ? Part::field : Part::none;
  pickAt(position);
}

void ColorPalette::mouseMoveEvent(QMouseEvent* event) { pickAt(event->position().toPoint()); }

// Ending the drag makes later moves return from pickAt without a pick.
void ColorPalette::mouseReleaseEvent(QMouseEvent*) { dragging_ = Part::none; }

}  // namespace qel::ui
