#pragma once
// The animated tab layout: a stack of pages of which one shows. selectPage()
// slides the new page in over a picture of the old one; currentIndex() names the
// new page from the start of the slide, so the pages' logic never sees a half state.
// The duration and direction can be set from the layout ("animationDuration" in
// ms, 0 for none; "vertical").

#include <QStackedWidget>
#include <memory>

class QLabel;
class QParallelAnimationGroup;

namespace qel::ui {

class AnimatedTabLayout : public QStackedWidget {
  Q_OBJECT
  Q_PROPERTY(int animationDuration READ animationDuration WRITE setAnimationDuration)
  Q_PROPERTY(bool vertical READ isVertical WRITE setVertical)

 public:
  explicit AnimatedTabLayout(QWidget* parent = nullptr);
  ~AnimatedTabLayout() override;

  // False for an index or page that is not in the stack.
  bool selectPage(int index);
  bool selectPage(QWidget* page);
  bool isAnimating() const;

  int animationDuration() const { return duration_; }
  void setAnimationDuration(int milliseconds) { duration_ = milliseconds > 0 ? milliseconds : 0; }
  bool isVertical() const { return vertical_; }
  void setVertical(bool vertical) { vertical_ = vertical; }

 signals:
  void switchFinished(int index);

 private:
  void finishSlide();

  int duration_ = 250;
  bool vertical_ = false;
  QLabel* oldPicture_ = nullptr;  // Qt child of this
  std::unique_ptr<QParallelAnimationGroup> slide_;
};

}  // namespace qel::ui
