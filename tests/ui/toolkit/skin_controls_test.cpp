// Check boxes, option buttons and combo boxes as the skins draw them, rendered
// offscreen from the shipped layouts: a ticked box shows a tick of the skin's accent
// colour on the box's own dark ground (not a filled square), a chosen option shows
// its dot, a combo box shows the skin's chevron, and its open list has the skin's
// dark ground instead of the desktop's white.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>

#include "ui/support/setting_test_support.h"
#include "ui/toolkit/window.h"

namespace qel::ui {
namespace {

struct SkinCase {
  const char* skin;
  const char* layout;
  QRgb accent;  // the tick, the option's dot and the chevron
};

const SkinCase kCases[] = {
    {"res_default", "Setting.xml", qRgb(0x00, 0xb4, 0xff)},
    {"res_black", "Setting.xml", qRgb(0xff, 0x2d, 0x55)},
    {"res_default", "CloseWnd.xml", qRgb(0x00, 0xb4, 0xff)},
    {"res_black", "CloseWnd.xml", qRgb(0xff, 0x2d, 0x55)},
    {"res_default", "popmacroset.xml", qRgb(0x00, 0xb4, 0xff)},
    {"res_black", "popmacroset.xml", qRgb(0xff, 0x2d, 0x55)},
    {"res_default", "KBKey.xml", qRgb(0x00, 0xb4, 0xff)},
    {"res_black", "KBKey.xml", qRgb(0xff, 0x2d, 0x55)},
    {"res_default", "mousekey.xml", qRgb(0x00, 0xb4, 0xff)},
    {"res_black", "mousekey.xml", qRgb(0xff, 0x2d, 0x55)},
};

bool near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 40;
}

bool dark(QRgb c) { return qGray(c) < 80; }

// How many pixels of the area have the colour, and how many are dark and not of it.
std::pair<int, int> count(const QImage& image, const QRect& area, QRgb colour) {
  int matching = 0;
  int darkOther = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (near(pixel, colour)) {
        ++matching;
      } else if (dark(pixel)) {
        ++darkOther;
      }
    }
  }
  return {matching, darkOther};
}

template <class Button>
QRect indicatorOf(Button& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  return button.style()->subElementRect(
      qobject_cast<QCheckBox*>(&button) ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option,
      &button);
}

class SkinControlsTest : public testing::TestWithParam<SkinCase> {
 protected:
  void SetUp() override {
    QString error;
    ASSERT_TRUE(window.loadLayout(test::skinLoader(GetParam().skin), QString::fromLatin1(GetParam().layout), &error))
        << error.toStdString();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  Window window;
};

TEST_P(SkinControlsTest, ATickedBoxShowsTheAccentTickOnItsOwnGround) {
  for (QCheckBox* box : window.findChildren<QCheckBox*>()) {
    SCOPED_TRACE(box->objectName().toStdString());
    box->setEnabled(true);
    box->setChecked(true);
    const QImage image = box->grab().toImage();
    const QRect indicator = indicatorOf(*box).adjusted(2, 2, -2, -2);
    ASSERT_TRUE(indicator.isValid());
    const auto [tick, ground] = count(image, indicator, GetParam().accent);
    EXPECT_GT(tick, 0) << "no tick of the accent colour";
    EXPECT_GT(ground, indicator.width() * indicator.height() / 4) << "the box is a filled square";
  }
}

TEST_P(SkinControlsTest, AChosenOptionShowsTheAccentDotOnItsOwnGround) {
  for (QRadioButton* option : window.findChildren<QRadioButton*>()) {
    SCOPED_TRACE(option->objectName().toStdString());
    option->setEnabled(true);
    option->setChecked(true);
    const QImage image = option->grab().toImage();
    const QRect indicator = indicatorOf(*option).adjusted(1, 1, -1, -1);
    const auto [dot, ground] = count(image, indicator, GetParam().accent);
    EXPECT_GT(dot, 0);
    EXPECT_GT(ground, 0);
  }
}

TEST_P(SkinControlsTest, AComboShowsTheChevronAndItsListTheSkinsGround) {
  const QList<QComboBox*> combos = window.findChildren<QComboBox*>();
  for (QComboBox* combo : combos) {
    SCOPED_TRACE(combo->objectName().toStdString());
    combo->setEnabled(true);
    while (combo->count() < 2) combo->addItem(QStringLiteral("Item"));
    combo->setCurrentIndex(0);
    const QImage image = combo->grab().toImage();
    QStyleOptionComboBox option;
    option.initFrom(combo);
    const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
    EXPECT_GT(count(image, arrow.isValid() ? arrow : image.rect(), GetParam().accent).first, 0)
        << "no chevron of the accent colour";

    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    const QImage shown = list->viewport()->grab().toImage();
    // The right end of an item that is not the current one: nothing but the list's own ground.
    const QRect item = list->visualRect(list->model()->index(1, 0)) & shown.rect();
    ASSERT_FALSE(item.isEmpty());
    const QRgb ground = shown.pixel(item.right() - 3, item.center().y());
    EXPECT_TRUE(dark(ground)) << "the list is drawn on " << QColor(ground).name().toStdString();
    combo->hidePopup();
  }
}

INSTANTIATE_TEST_SUITE_P(Skins, SkinControlsTest, testing::ValuesIn(kCases), [](const auto& info) {
  QString name = QString::fromLatin1(info.param.skin) + QLatin1Char('_') + QString::fromLatin1(info.param.layout);
  return name.replace(QLatin1Char('.'), QLatin1Char('_')).toStdString();
});

}  // namespace
}  // namespace qel::ui
