// The keyboard page's lighting panel against a virtual keyboard: the modes the keyboard
// has, and mode, brightness, speed, direction, colours and slots as the keyboard gets them.

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QSlider>

#include "keyboard_page_fixture.h"

namespace qel::ui::test {
namespace {

// The lighting command of profile 0: the mode code at 0; in the mode's own area (25
// bytes times the low six bits of the code) speed, direction, brightness (6 - the
// page's value), colour mask, then the seven colours (green, red, blue).
struct Lighting {
  std::uint8_t mode = 0;
  Bytes data;
  std::uint8_t speed() const { return data[0]; }
  std::uint8_t direction() const { return data[1]; }
  std::uint8_t brightness() const { return data[2]; }
  std::uint8_t mask() const { return data[3]; }
  Bytes colour(int slot) const { return Bytes(data.begin() + 4 + 3 * slot, data.begin() + 7 + 3 * slot); }
};

class KeyboardLightingTest : public KeyboardPageTest {
 protected:
  Lighting lighting() const {
    const std::uint8_t mode = memory().read(0x09, 0, 0, 0, 1)[0];
    return {mode, memory().read(0x09, 0, 0, static_cast<std::uint16_t>((mode & 0x3F) * 25), 25)};
  }

  QComboBox* modes() const { return control<QComboBox>(QStringLiteral("btn_KBLed_LedMode")); }

  // The user picks a mode from the list.
  void chooseMode(int mode) {
    const int index = modes()->findData(mode);
    ASSERT_GE(index, 0);
    modes()->setCurrentIndex(index);
    emit modes()->activated(index);
    waitIdle();
  }
};

TEST_F(KeyboardLightingTest, OnlyTheModesOfTheKeyboardAreOffered) {
  start();
  auto* list = qobject_cast<QListView*>(modes()->view());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(modes()->count(), 14);
  for (int mode = 0; mode < 14; ++mode) {
    // The K87 lists modes 0 ... 11 ("LEDEN").
    EXPECT_EQ(list->isRowHidden(mode), mode >= 12) << mode;
  }
  EXPECT_EQ(modes()->currentText(), QStringLiteral("Wave"));
  EXPECT_EQ(modes()->currentData().toInt(), 2);
}

TEST_F(KeyboardLightingTest, ModeNamesFollowTheLanguage) {
  start();
  window_->applyLanguage(4);  // German
  EXPECT_EQ(modes()->currentText(), QStringLiteral("Welle"));
  EXPECT_EQ(modes()->currentData().toInt(), 2);
  EXPECT_EQ(control<QLabel>(QStringLiteral("lab_KBLed_Bright"))->text(), QStringLiteral("Helligkeit"));
  window_->applyLanguage(1);
  EXPECT_EQ(modes()->currentText(), QStringLiteral("Wave"));
}

TEST_F(KeyboardLightingTest, AChosenModeIsWrittenAndShowsItsOwnControls) {
  start();
  EXPECT_EQ(lighting().mode, 0x83);
  auto* direction = control<QWidget>(QStringLiteral("HLayout_KBLed_Direction"));
  EXPECT_TRUE(direction->isVisible());  // Wave has a direction
  chooseMode(1);
  EXPECT_EQ(lighting().mode, 0x82);
  EXPECT_FALSE(direction->isVisible());  // Breathing has none
  EXPECT_EQ(kb().model().current().lighting[0].selection, 1);
}

TEST_F(KeyboardLightingTest, BrightnessSpeedAndDirection) {
  start();
  const auto before = lighting();
  auto* bright = control<QSlider>(QStringLiteral("slider_KBLed_BrightVal"));
  const int value = bright->value();
  ASSERT_LT(value, bright->maximum());
  bright->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // The slider tells its value from the event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return kb().model().current().lighting[2].brightness == value + 1; }, kDeadlineMs));
  waitIdle();
  EXPECT_EQ(lighting().brightness(), 6 - (value + 1));
  EXPECT_EQ(control<QLabel>(QStringLiteral("label_KBLed_BrightValText"))->text(), QString::number(value + 1));

  auto* speed = control<QSlider>(QStringLiteral("slider_KBLed_SpeedVal"));
  speed->triggerAction(QAbstractSlider::SliderToMinimum);
  ASSERT_TRUE(QTest::qWaitFor([&] { return kb().model().current().lighting[2].speed == 0; }, kDeadlineMs));
  waitIdle();
  EXPECT_EQ(lighting().speed(), 0);

  ASSERT_NE(before.direction(), 3);
  click(QStringLiteral("opt_KBLed_CoverVal"));  // the fourth option of "KBLedDirtect"
  waitIdle();
  EXPECT_EQ(lighting().direction(), 3);
}

TEST_F(KeyboardLightingTest, AColourFromThePickerAndASlotSwitchedOff) {
  start();
  const int colour = kb().model().current().lighting[2].colours[1].colour;
  colourAnswer_ = 0x123456;
  click(QStringLiteral("btn_KBLed_ColVal1"));
  waitIdle();
  ASSERT_EQ(pickedFrom_.size(), 1u);
  EXPECT_EQ(static_cast<int>(pickedFrom_[0]), colour);
  EXPECT_EQ(kb().model().current().lighting[2].colours[1].colour, 0x123456);
  EXPECT_EQ(lighting().colour(1), (Bytes{0x34, 0x12, 0x56}));

  ASSERT_TRUE(lighting().mask() & 0x08);
  click(QStringLiteral("chk_KBLed_ColEn3"));
  waitIdle();
  EXPECT_FALSE(lighting().mask() & 0x08);
  EXPECT_FALSE(control<QWidget>(QStringLiteral("btn_KBLed_ColVal3"))->isEnabled());
}

TEST_F(KeyboardLightingTest, ACancelledPickerChangesNothing) {
  start();
  const auto packets = memory().packetCount();
  click(QStringLiteral("btn_KBLed_ColVal1"));  // no colour comes back
  waitIdle();
  EXPECT_EQ(memory().packetCount(), packets);
}

TEST_F(KeyboardLightingTest, ASingleColourModeUsesTheChosenSlotOnly) {
  start();
  chooseMode(0);  // Static: code 0x81
  EXPECT_EQ(lighting().mode, 0x81);

  EXPECT_FALSE(control<QWidget>(QStringLiteral("chk_KBLed_ColEn5"))->isVisible());
  ASSERT_TRUE(control<QWidget>(QStringLiteral("opt_KBLed_ColSel5"))->isVisible());
  click(QStringLiteral("opt_KBLed_ColSel5"));
  waitIdle();
  EXPECT_EQ(lighting().mask(), 0x20);
  click(QStringLiteral("opt_KBLed_ColSel2"));
  waitIdle();
  EXPECT_EQ(lighting().mask(), 0x04);
}

// Modes 8 ... 11 (codes 0x89 ... 0x8C) name no settings area in the lighting command:
// their colours, brightness, speed and direction never reach the keyboard, so the
// panel does not offer them; a mode with an area (7, Rain, 0x88) offers them again.
TEST_F(KeyboardLightingTest, OnlySettingsThatReachTheKeyboardAreOffered) {
  start();
  const QString settings[] = {QStringLiteral("slider_KBLed_BrightVal"), QStringLiteral("slider_KBLed_SpeedVal"),
                              QStringLiteral("opt_KBLed_CoverVal"), QStringLiteral("btn_KBLed_ColVal0"),
                              QStringLiteral("chk_KBLed_ColEn0")};
  const struct {
    int mode;
    std::uint8_t code;
    bool offered;
  } rows[] = {{8, 0x89, false}, {9, 0x8A, false}, {10, 0x8B, false}, {11, 0x8C, false}, {7, 0x88, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mode);
    chooseMode(row.mode);
    EXPECT_EQ(lighting().mode, row.code);
    for (const auto& name : settings) EXPECT_EQ(control<QWidget>(name)->isEnabled(), row.offered) << name.toStdString();
  }
}

}  // namespace
}  // namespace qel::ui::test
