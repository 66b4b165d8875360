// The program's own controls: the animated tab layout, the busy indicator and the
// custom container.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "ui/toolkit/animated_tab_layout.h"
#include "ui/toolkit/busy_indicator.h"
#include "ui/toolkit/custom_container.h"

namespace qel::ui {
namespace {

// Tests three program controls through their public calls and signals, with real timers run by the
// event loop. The tab layout tests show the widget, wait until it is exposed, then follow a slide
// from selectPage to its end with a QSignalSpy on switchFinished. The busy indicator test watches
// its stepped signal, and the container test tracks replaced content through a QPointer. Every
// wait is bounded by this deadline, so a signal that never comes fails the test after five seconds
// instead of hanging it.
constexpr int kDeadlineMs = 5000;

class AnimatedTabLayoutTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each page is a label whose text and object name are both its name. The pages take indices 0,
    // 1 and 2 in this order, and release leaves deleting each page to the layout.
    for (const char* name : {"page_kb", "page_mouse", "page_macro"}) {
      auto page = std::make_unique<QLabel>(QString::fromLatin1(name));
      page->setObjectName(QString::fromLatin1(name));
      tabs_.addWidget(page.release());
    }
    tabs_.resize(300, 200);
  }

  AnimatedTabLayout tabs_;
};

TEST_F(AnimatedTabLayoutTest, ASwitchNamesTheNewPageAtOnceAndSlidesItIntoPlace) {
  tabs_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs_));
  QSignalSpy finished(&tabs_, &AnimatedTabLayout::switchFinished);

  ASSERT_TRUE(tabs_.selectPage(2));
  EXPECT_EQ(tabs_.currentIndex(), 2);  // the pages' logic sees the new page from the start
  EXPECT_TRUE(tabs_.isAnimating());
  // While the slide runs, the new page is still away from its resting place at (0, 0). It gets
  // there only once switchFinished has carried the new index.
  EXPECT_NE(tabs_.currentWidget()->pos(), QPoint(0, 0));
  ASSERT_TRUE(finished.wait(kDeadlineMs));
  EXPECT_EQ(finished.takeFirst().at(0).toInt(), 2);
  EXPECT_FALSE(tabs_.isAnimating());
  EXPECT_EQ(tabs_.currentWidget()->pos(), QPoint(0, 0));
}

TEST_F(AnimatedTabLayoutTest, ASwitchDuringASlideEndsThatSlideFirst) {
  tabs_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs_));
  QSignalSpy finished(&tabs_, &AnimatedTabLayout::switchFinished);
  ASSERT_TRUE(tabs_.selectPage(1));
  // This selects by widget in the middle of the first slide. The first slide's switchFinished must
  // already have fired when this call returns, with page 1 at rest; a second signal then ends the
  // slide to page 0.
  ASSERT_TRUE(tabs_.selectPage(tabs_.widget(0)));
  ASSERT_EQ(finished.count(), 1);  // the first slide was brought to its end
  EXPECT_EQ(tabs_.widget(1)->pos(), QPoint(0, 0));
  ASSERT_TRUE(finished.wait(kDeadlineMs));
  EXPECT_EQ(tabs_.currentIndex(), 0);
  EXPECT_EQ(tabs_.currentWidget()->pos(), QPoint(0, 0));
}

TEST_F(AnimatedTabLayoutTest, HiddenOrUnanimatedSwitchesAreImmediateAndBadPagesRefused) {
  QSignalSpy finished(&tabs_, &AnimatedTabLayout::switchFinished);
  // The widget is not yet shown, so the switch must finish and signal at once. Further down, a
  // duration of 0 on a shown widget likewise starts no animation.
  ASSERT_TRUE(tabs_.selectPage(1));  // not shown: nothing to animate
  EXPECT_FALSE(tabs_.isAnimating());
  EXPECT_EQ(finished.count(), 1);

  tabs_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs_));
  tabs_.setAnimationDuration(0);
  ASSERT_TRUE(tabs_.selectPage(2));
  EXPECT_FALSE(tabs_.isAnimating());
  EXPECT_EQ(tabs_.currentIndex(), 2);

  QLabel stranger;
  // Index 3 is one past the three pages and -1 is before them; stranger and nullptr are not pages.
  // Each call must return false and leave page 2 current.
  EXPECT_FALSE(tabs_.selectPage(3));
  EXPECT_FALSE(tabs_.selectPage(-1));
  EXPECT_FALSE(tabs_.selectPage(&stranger));
  EXPECT_FALSE(tabs_.selectPage(nullptr));
  EXPECT_EQ(tabs_.currentIndex(), 2);
}

TEST(BusyIndicator, TurnsWhileRunningAndStopsWhenTold) {
  BusyIndicator ring;
  ring.show();
  QSignalSpy steps(&ring, &BusyIndicator::stepped);
  EXPECT_FALSE(ring.isRunning());
  ring.start();
  EXPECT_TRUE(ring.isRunning());
  ASSERT_TRUE(steps.wait(kDeadlineMs));
  ring.stop();
  EXPECT_FALSE(ring.isRunning());
  // Setting the property by name must start the ring just as start() does.
  ring.setProperty("running", true);  // as a layout would set it
  EXPECT_TRUE(ring.isRunning());
}

TEST(CustomContainer, NewContentReplacesTheOldOnceBackInTheEventLoop) {
  CustomContainer container;
  auto first = std::make_unique<QLabel>(QStringLiteral("KBKey"));
  QPointer<QLabel> firstHandle = first.get();
  container.setContent(std::move(first));
  EXPECT_EQ(container.content(), firstHandle.data());

  container.setContent(std::make_unique<QLabel>(QStringLiteral("mousekey")));
  ASSERT_NE(container.content(), nullptr);
  EXPECT_NE(container.content(), firstHandle.data());
  // The replaced label must outlive setContent, only hidden, and be deleted once the event loop
  // runs; qWaitFor spins the loop until the QPointer turns null.
  ASSERT_FALSE(firstHandle.isNull());  // the old content may be what asked for the change
  EXPECT_TRUE(firstHandle->isHidden());
  ASSERT_TRUE(QTest::qWaitFor([&] { return firstHandle.isNull(); }, kDeadlineMs));

  container.setContent(nullptr);
  EXPECT_EQ(container.content(), nullptr);
}

}  // namespace
}  // namespace qel::ui
