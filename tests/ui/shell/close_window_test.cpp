// The close-confirmation popup: its choices reach the main window as 2073, 2073, 2074.

#include "ui/shell/close_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "ui/support/setting_test_support.h"

namespace qel::ui {
namespace {

using test::Received;

// Messages that the popup sends to main.id() are recorded by main and read back in order with
// take().
class CloseWindowTest : public testing::Test {
 protected:
  // The temporary program folder gets a settings file holding only an empty [Set] section.
  void SetUp() override { test::fillProgramFolder(dir, "[Set]\n"); }

  // option and remind are the stored choice: in ShowsTheStoredChoice, option 1 checks Exit and 0
  // checks Minimize, while remind 0 ticks NotRemindAgain. EXPECT is used so that the window is
  // returned even when opening fails.
  std::unique_ptr<CloseWindow> open(int option, int remind, const char* skin = "res_default") {
    auto window = std::make_unique<CloseWindow>(option, remind, main.id(), &hub);
    QString error;
    EXPECT_TRUE(window->open(test::skinLoader(skin), LanguageTexts::load(dir.path(), 1), &error))
        << error.toStdString();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
  }
  template <class Control>
  static Control* control(CloseWindow& window, const char* name) {
    auto* found = window.findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  static void click(CloseWindow& window, const char* name) {
    test::clickButton(control<QAbstractButton>(window, name));
  }

  test::TempDir dir;
  QtMessageHub hub;
  test::RecordingMainWindow main{hub};
};

TEST_F(CloseWindowTest, ShowsTheStoredChoice) {
  for (const char* skin : {"res_default", "res_black"}) {
    auto exitQuiet = open(1, 0, skin);
    EXPECT_TRUE(control<QRadioButton>(*exitQuiet, "Exit")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(*exitQuiet, "NotRemindAgain")->isChecked());
    EXPECT_EQ(control<QCheckBox>(*exitQuiet, "NotRemindAgain")->text(), "Do not ask again");
  }
  auto minimiseAsk = open(0, 1);
  EXPECT_TRUE(control<QRadioButton>(*minimiseAsk, "Minimize")->isChecked());
  EXPECT_FALSE(control<QCheckBox>(*minimiseAsk, "NotRemindAgain")->isChecked());
}

TEST_F(CloseWindowTest, OkSendsTheChoiceWithRemindThenAct) {
  auto window = open(1, 0);
  std::optional<bool> finished;
  window->setOnFinished([&](bool result) { finished = result; });
  click(*window, "Minimize");
  click(*window, "NotRemindAgain");  // unticked: ask again next time
  click(*window, "OkButton");
  // With Minimize and asking again, the first 2073 carries option 0 with -1 for the remind field,
  // the second carries -1 and remind 1, and 2074 ends the sequence.
  EXPECT_EQ(main.take(), (std::vector<Received>{{2073, 0, -1}, {2073, -1, 1}, {2074, 0, 0}}));
  EXPECT_EQ(finished, true);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(CloseWindowTest, CancelAndCloseSendNothing) {
  // The title-bar close button must behave as Cancel does: the popup finishes with a false result.
  for (const char* button : {"CancelButton", "btn_close"}) {
    auto window = open(0, 1);
    click(*window, "Exit");
    click(*window, button);
    EXPECT_TRUE(window->finished()) << button;
    EXPECT_FALSE(window->result()) << button;
    EXPECT_TRUE(main.take().empty()) << button;
  }
}

TEST_F(CloseWindowTest, ExecWaitsForTheChoice) {
  auto window = open(0, 1);
  // The zero-delay timer queues the click, so it runs inside the event loop that exec starts, and
  // exec returns true once OK has been handled.
  QTimer::singleShot(0, window.get(), [&] { click(*window, "OkButton"); });
  EXPECT_TRUE(window->exec());
  EXPECT_EQ(main.take().size(), 3u);
}

}  // namespace
}  // namespace qel::ui
