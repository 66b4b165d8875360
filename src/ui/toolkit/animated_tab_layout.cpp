/*
 * Switches the pages of a stacked widget with a slide. selectPage changes the current index at
 * once, then animates the new page in from an offset while a grabbed picture of the old page moves
 * out the opposite way. Both position animations run in one parallel group. When the group
 * finishes, finishSlide hides and empties the picture, puts the page back at the origin and emits
 * switchFinished. A new selection during a slide first jumps the running group to its end.
 */
#include "ui/toolkit/animated_tab_layout.h"

#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include "ui/toolkit/qt_owned.h"

namespace qel::ui {

AnimatedTabLayout::AnimatedTabLayout(QWidget* parent)
    : QStackedWidget(parent), oldPicture_(qtOwned<QLabel>(this)), slide_(std::make_unique<QParallelAnimationGroup>()) {
  oldPicture_->hide();
  connect(slide_.get(), &QAbstractAnimation::finished, this, &AnimatedTabLayout::finishSlide);
}

AnimatedTabLayout::~AnimatedTabLayout() = default;

bool AnimatedTabLayout::isAnimating() const { return slide_->state() == QAbstractAnimation::Running; }

bool AnimatedTabLayout::selectPage(QWidget* page) {
  const int index = page ? indexOf(page) : -1;
  return index >= 0 && selectPage(index);
}

bool AnimatedTabLayout::selectPage(int index) {
  if (index < 0 || index >= count()) return false;
  if (isAnimating()) slide_->setCurrentTime(slide_->totalDuration());  // jump to the end: finishSlide runs
  const int previous = currentIndex();
  if (index == previous) return true;
  // With no duration, while hidden, or with no page current yet, there is nothing to slide from,
  // so the page switches at once and switchFinished is emitted right away.
  if (duration_ == 0 || !isVisible() || previous < 0) {
    setCurrentIndex(index);
    emit switchFinished(index);
    return true;
  }

  // The picture is grabbed before the index changes, while the old page is still the current
  // widget.
  oldPicture_->setPixmap(currentWidget()->grab());
  oldPicture_->setGeometry(rect());
  setCurrentIndex(index);
  oldPicture_->show();
  oldPicture_->raise();
  currentWidget()->raise();

  // Forward slides come in from the right (or the bottom), backward ones from the left (or the top).
  const int sign = index > previous ? 1 : -1;
  const QPoint offset = vertical_ ? QPoint(0, sign * height()) : QPoint(sign * width(), 0);
  // Clearing the group deletes the previous slide's pair of animations; the group is their parent.
  slide_->clear();
  auto* incoming = qtOwned<QPropertyAnimation>(currentWidget(), "pos", slide_.get());
  incoming->setDuration(duration_);
  incoming->setStartValue(offset);
  incoming->setEndValue(QPoint(0, 0));
  incoming->setEasingCurve(QEasingCurve::OutCubic);
  auto* outgoing = qtOwned<QPropertyAnimation>(oldPicture_, "pos", slide_.get());
  outgoing->setDuration(duration_);
  outgoing->setStartValue(QPoint(0, 0));
  outgoing->setEndValue(-offset);
  outgoing->setEasingCurve(QEasingCurve::OutCubic);
  // The page is moved to its start before the group starts, so it is never drawn at the origin
  // first. Example: a forward slide 400 px wide starts the page at (400, 0) and ends the picture
  // at (-400, 0).
  currentWidget()->move(offset);
  slide_->start();
  return true;
}

void AnimatedTabLayout::finishSlide() {
  oldPicture_->hide();
  oldPicture_->setPixmap({});
  if (QWidget* page = currentWidget()) page->move(0, 0);
  emit switchFinished(currentIndex());
}

}  // namespace qel::ui
