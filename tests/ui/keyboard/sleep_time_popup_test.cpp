// The keyboard's sleep-time popup: clamped values, stored and sent as 2069.

#include "ui/keyboard/sleep_time_popup.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include "platform/ini_profile.h"
#include "ui/support/setting_test_support.h"

namespace qel::ui {
namespace {

using test::Received;

TEST(SleepTimePopupTest, SliderAndEditStoreAndSendTheTime) {
  test::TempDir dir;
  test::fillProgramFolder(dir, "[Set]\nSleepTime=99\n");
  QtMessageHub hub;
  test::RecordingMainWindow main(hub);
  SleepTimePopup popup(dir / "res/Set.ini", main.id(), &hub);
  QString error;
  ASSERT_TRUE(popup.open(test::skinLoader("res_black"), LanguageTexts::load(dir.path(), 4), &error))
      << error.toStdString();
  popup.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
  auto* slider = popup.findChild<QSlider*>(QStringLiteral("Slider_Sleep_Time"));
  auto* edit = popup.findChild<QLineEdit*>(QStringLiteral("Edit_Sleep_Time"));
  auto* value = popup.findChild<QLabel*>(QStringLiteral("Value_Sleep_Time"));
  ASSERT_TRUE(slider && edit && value);
  EXPECT_EQ(slider->value(), 60) << "a stored 99 shows as 60";
  EXPECT_EQ(popup.windowTitle().toStdString(), "Ruhezustand der Tastatur");

  // Home moves the slider to its lowest value, 1, and take() then holds one 2069 message for the
  // main window carrying 1 and 0.
  QTest::keyClick(slider, Qt::Key_Home);
  EXPECT_EQ(main.take(), (std::vector<Received>{{2069, 1, 0}}));
  // Each pair is the text typed over the whole edit and the minutes then sent and shown: 0 rises
  // to 1, 75 falls to 60, and a non-number ends at 1.
  for (const auto& [typed, minutes] :
       std::vector<std::pair<const char*, int>>{{"0", 1}, {"75", 60}, {"x", 1}, {"30", 30}}) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(typed));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(main.take(), (std::vector<Received>{{2069, minutes, 0}})) << typed;
    EXPECT_EQ(value->text().toInt(), minutes);
  }
  // Only the last accepted value, 30, remains in the file.
  EXPECT_EQ(ini::readString(dir / "res/Set.ini", "Set", "SleepTime"), "30");
}

}  // namespace
}  // namespace qel::ui
