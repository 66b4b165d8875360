#pragma once
// The colour palette: a field of hues (left to right) and saturations (top to
// bottom) beside a strip of brightness. A pick by the user emits colorPicked
// ("colorchanged" for the window); setColor() only moves the marks.

#include <QColor>
#include <QImage>
#include <QWidget>

namespace qel::ui {

class ColorPalette : public QWidget {
  Q_OBJECT

 public:
  explicit ColorPalette(QWidget* parent = nullptr);

  QRgb color() const { return current_.rgb(); }  // alpha 0xFF
  void setColor(QRgb rgb);

  QSize sizeHint() const override { return {220, 160}; }

 signals:
  void colorPicked(QRgb rgb);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class Part { none, field, strip };
  QRect fieldRect() const;
  QRect stripRect() const;
  void pickAt(QPoint position);

  QColor current_ = QColor::fromHsv(0, 255, 255);
  int hue_ = 0;  // kept when the colour is grey, so the marks do not jump
  int saturation_ = 255;
  Part dragging_ = Part::none;
  QImage field_;
};

}  // namespace qel::ui
