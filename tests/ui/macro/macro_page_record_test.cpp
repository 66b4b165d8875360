// Recording on the macro page with real key events delivered to the window while the
// page holds the keyboard, and the item editor: insert, edit and delete of events.

#include <QComboBox>
#include <QLabel>

#include "macro/macro_data.h"
#include "macro/macro_events.h"
#include "macro/macro_image.h"
#include "macro_page_test_fixture.h"

namespace qel::ui::test {
namespace {

// Linux input event codes of the keys used.
constexpr std::uint32_t kA = 30, kB = 48, kC = 46, kZ = 44, kTab = 15, kLeftShift = 42, kRightCtrl = 97;

// Adds the recording steps the tests share; stored() and storedEvents() always read the third
// macro of the first group, the one startOnNewMacro() makes.
class MacroRecordTest : public MacroPageTest {
 protected:
  // Starts on a new, empty macro of the shipped group.
  void startOnNewMacro() {
    start();
    // With the second of the shipped group's two macros selected, the new macro becomes the third,
    // index 2.
    clickNode(0, 1);
    click("opt_Macro_AddNewMac");
    ASSERT_EQ(store().groups()[0].macros.size(), 3u);
    ASSERT_EQ(page_->editor().selection().macro, 2);
  }

  const macro::MacroData& stored() const { return store().groups()[0].macros[2].data; }

  std::vector<macro::MacroEvent> storedEvents() const {
    std::vector<macro::MacroEvent> events;
    // Only the first num events are copied, so slots past the count never take part in a
    // comparison.
    for (std::size_t i = 0; i < stored().num; ++i) events.push_back(stored().event(i));
    return events;
  }

  void startRecording() {
    click("btn_Macro_Record");
    ASSERT_TRUE(page_->recording());
    // The page holds the keyboard: keys the window gets go to it.
    ASSERT_NE(page_->recordingWindow(), nullptr);
    ASSERT_EQ(QWidget::keyboardGrabber(), page_->recordingWindow());
  }

  void stopRecording() {
    // The same button ends the recording and must give the keyboard back.
    click("btn_Macro_Record");
    ASSERT_FALSE(page_->recording());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
  }
};

// Builds a key event with zero extra values; usage is the code the macro stores, which differs
// from the Linux code sent, so press(kA) is stored as 4.
macro::MacroEvent key(std::uint8_t usage, bool press, std::uint32_t delay) {
  return macro::MacroEvent{press ? macro::status::kPress : macro::status::kRelease, usage, {0, 0}, delay};
}

TEST_F(MacroRecordTest, RecordsARealKeySequence) {
  startOnNewMacro();
  click("opt_Macro_CycleUntilClick");
  startRecording();
  press(kA);
  // An event's delay is the time until the next recorded event, so these 150 ms become the delay
  // of the A press.
  clock_ += 150;
  press(kA, true);  // auto-repeat while A is held: nothing
  press(kA, true);
  release(kA);
  EXPECT_EQ(eventColumn(1), (std::vector<std::string>{"A", "A"}));
  // The newest event shows 20 ms until a later key gives it its real gap.
  EXPECT_EQ(eventColumn(3), (std::vector<std::string>{"150 ms", "20 ms"}));
  clock_ += 30;
  press(kLeftShift);
  clock_ += 40;
  press(kB);
  release(kB);
  clock_ += 60000;  // a long pause counts as 50 s
  release(kLeftShift);
  clock_ += 10;
  press(kRightCtrl);
  release(kRightCtrl);
  release(kC);  // a release whose press was not recorded: nothing
  EXPECT_EQ(eventColumn(1), (std::vector<std::string>{"A", "A", "L-Shift", "B", "B", "L-Shift", "R-Ctrl", "R-Ctrl"}));
  stopRecording();

  // Traced from the clock: A press 150, A release 30, Shift press 40, B press 0 as its release
  // follows at once, B release capped at 50000, Shift release 10, Ctrl press 0, and the last
  // release keeps 20.
  const std::vector<macro::MacroEvent> expected = {
      key(4, true, 150),    key(4, false, 30),   key(225, true, 40), key(5, true, 0),
      key(5, false, 50000), key(225, false, 10), key(228, true, 0),  key(228, false, 20),
  };
  EXPECT_EQ(storedEvents(), expected);
  // The low two bits of rptType hold the loop mode, and 2 is the until-click option.
  EXPECT_EQ(stored().rptType & 3, 2);  // the loop mode chosen before recording
  EXPECT_EQ(stored().macRpt, 1);
  EXPECT_EQ(eventColumn(3).back(), "20 ms");
  EXPECT_EQ(eventColumn(3)[4], "50000 ms");
  EXPECT_TRUE(control<QAbstractButton>("opt_Macro_CycleUntilClick")->isChecked());
  // The macro file holds the recording.
  macro::MacroStore reread(program_.path());
  reread.Load();
  EXPECT_EQ(reread.groups()[0].macros[2].data.num, 8);
  // macVal holds the event codes; index 3 is the B press, 5.
  EXPECT_EQ(reread.groups()[0].macros[2].data.macVal[3], 5);
}

TEST_F(MacroRecordTest, TabTravelsThroughTheMainWindowAndKeepsItsPlace) {
  startOnNewMacro();
  startRecording();
  // All delivered before the Tab press comes back as 2029.
  press(kTab);
  press(kC);
  release(kC);
  release(kTab);
  // Waits for the Tab round trip so the list can be checked after it.
  settle();
  // Despite its trip through the main window, the Tab press keeps its place before the C events.
  EXPECT_EQ(eventColumn(1), (std::vector<std::string>{"Tab", "C", "C", "Tab"}));
  stopRecording();
  ASSERT_EQ(stored().num, 4);
  // Tab, Linux code 15, is stored as 43; its press has delay 0 because the test clock never moved.
  EXPECT_EQ(stored().event(0), key(43, true, 0));
  EXPECT_EQ(stored().event(3), key(43, false, 20));
}

TEST_F(MacroRecordTest, StopsAtTheDeviceSizeWithRecordWarnAndReleasesHeldKeys) {
  startOnNewMacro();
  startRecording();
  press(kLeftShift);  // held until the recording ends
  // Presses and releases 200 ms apart take six bytes each in the device.
  int sent = 0;
  // The cap of 400 events only ends a page that never stops on its own; the assert below requires
  // the stop.
  while (page_->recording() && sent < 400) {
    clock_ += 200;
    if (sent % 2 == 0) {
      press(kZ);
    } else {
      release(kZ);
    }
    ++sent;
  }
  ASSERT_FALSE(page_->recording());
  EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
  EXPECT_FALSE(control<QAbstractButton>("btn_Macro_Record")->isChecked());
  // Exactly one message appears when the size limit stops the recording.
  ASSERT_EQ(dialogs_->messages.size(), 1u);
  EXPECT_EQ(dialogs_->messages[0].title, text("Tip"));
  EXPECT_EQ(dialogs_->messages[0].text, text("RecordWarn"));
  // The macro fits the device and lets go of every key it pressed.
  const macro::MacroImage image = macro::BuildDeviceImage(stored());
  ASSERT_TRUE(image.ok()) << image.size;
  EXPECT_GT(image.size, macro::kImageWarnSize);
  // Each press adds one and each release takes one away per key, so zero means the page appended
  // releases for every key still held.
  int shiftDown = 0, zDown = 0;
  for (const auto& event : storedEvents()) {
    const int change = event.status == macro::status::kPress ? 1 : -1;
    (event.code == 225 ? shiftDown : zDown) += change;
  }
  EXPECT_EQ(shiftDown, 0);
  EXPECT_EQ(zDown, 0);
  // The closing event releases the Shift held since the start, with the default 20 ms.
  EXPECT_EQ(storedEvents().back(), key(225, false, 20));
  EXPECT_EQ(events()->topLevelItemCount(), stored().num);
  // The page shows the real size, and that it is near the limit.
  EXPECT_EQ(control<QLabel>("lab_Macro_EventCount")->text(),
            text("MacroSizeBytes").arg(image.size).arg(512) + " - " + text("MacroSizeNear"));
  // Keys after the stop reach nobody.
  const int kept = stored().num;
  press(kA);
  EXPECT_EQ(stored().num, kept);
}

// Only a group is selected, so Record refuses, unchecks its button and asks for a macro.
TEST_F(MacroRecordTest, RecordingNeedsAMacro) {
  start();
  clickNode(0);
  click("btn_Macro_Record");
  EXPECT_FALSE(page_->recording());
  EXPECT_FALSE(control<QAbstractButton>("btn_Macro_Record")->isChecked());
  ASSERT_EQ(dialogs_->messages.size(), 1u);
  EXPECT_EQ(dialogs_->messages[0].text, text("SelMacro"));
  EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

TEST_F(MacroRecordTest, ClickingElsewhereEndsTheRecordingWithWhatItHas) {
  startOnNewMacro();
  startRecording();
  press(kB);
  release(kB);
  // Selecting the shipped group's first macro ends the recording, keeps both B events and moves
  // the selection there.
  clickNode(0, 0);
  EXPECT_FALSE(page_->recording());
  EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
  EXPECT_EQ(stored().num, 2);
  EXPECT_EQ(page_->editor().selection().macro, 0);
}

TEST_F(MacroRecordTest, EditInsertAndDeleteThroughTheItemEditor) {
  start();
  // Ctrl+C: L-Ctrl down, C down, C up, L-Ctrl up. Edit the delay of C down.
  clickEvent(1);
  // Modify opens the item editor on the selected C press, of the keyboard kind.
  click("btn_Macro_Modify");
  PopMacroSetWindow* popup = page_->itemPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->kind(), PopMacroSetWindow::Kind::Keyboard);
  auto* delay = popup->findChild<QLineEdit*>(QStringLiteral("edit_Motify_Delay"));
  ASSERT_NE(delay, nullptr);
  delay->setFocus();
  delay->selectAll();
  QTest::keyClicks(delay, QStringLiteral("60000"));
  // The text is checked after every digit, so the fifth one turns 60000 into 50000.
  EXPECT_EQ(delay->text(), QStringLiteral("50000"));  // the limit replaces what was typed
  QTest::mouseClick(popup->findChild<QAbstractButton*>(QStringLiteral("btn_Motify_Apply")), Qt::LeftButton);
  settle();
  EXPECT_EQ(page_->itemPopup(), nullptr);
  // macDly[1] is the delay of the second event, the C press.
  EXPECT_EQ(store().groups()[0].macros[0].data.macDly[1], 50000u);
  EXPECT_EQ(eventColumn(3)[1], "50000 ms");

  // Before C down: a pointer move, left and up by (10, 5).
  clickEvent(1);
  // With an event selected, InsertKey first asks where to put the new event; the Befor option puts
  // it before the selection.
  click("btn_Macro_InsertKey");
  MacroInsertPopup* where = page_->insertPopup();
  ASSERT_NE(where, nullptr);
  QTest::mouseClick(where->findChild<QAbstractButton*>(QStringLiteral("opt_InsertBefor")), Qt::LeftButton);
  QTest::mouseClick(where->findChild<QAbstractButton*>(QStringLiteral("btn_Insert_OK")), Qt::LeftButton);
  popup = page_->itemPopup();
  ASSERT_NE(popup, nullptr);
  // The XYType option turns the editor into the Move kind.
  QTest::mouseClick(popup->findChild<QAbstractButton*>(QStringLiteral("XYType")), Qt::LeftButton);
  EXPECT_EQ(popup->kind(), PopMacroSetWindow::Kind::Move);
  // Index 0 of the direction box gives the left-and-up status checked below.
  popup->findChild<QComboBox*>(QStringLiteral("btn_Motify_XYType"))->setCurrentIndex(0);
  for (const auto& [name, value] : {std::pair{"edit_Motify_Xvalue", "10"}, {"edit_Motify_Yvalue", "5"}}) {
    auto* edit = popup->findChild<QLineEdit*>(QLatin1String(name));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QLatin1String(value));
  }
  QTest::mouseClick(popup->findChild<QAbstractButton*>(QStringLiteral("btn_Motify_Apply")), Qt::LeftButton);
  settle();
  const macro::MacroData& data = store().groups()[0].macros[0].data;
  ASSERT_EQ(data.num, 5);
  // The move takes index 1 and pushes the C press to 2; it has the default 20 ms delay, and numXY
  // rises to 1.
  EXPECT_EQ(data.event(1), (macro::MacroEvent{macro::status::kMoveLeftUp, macro::code::kMove, {10, 5}, 20}));
  EXPECT_EQ(data.numXY, 1);
  EXPECT_EQ(eventColumn(1)[1], "[←]:10,[↑]:5");
  EXPECT_EQ(events()->currentItem(), events()->topLevelItem(1));

  // At the end of a macro without a selected event: a key caught from the keyboard.
  clickNode(0, 1);
  const int before = events()->topLevelItemCount();
  click("btn_Macro_InsertKey");
  popup = page_->itemPopup();
  ASSERT_NE(popup, nullptr);
  // Apply starts disabled until the event has a value.
  EXPECT_FALSE(popup->findChild<QAbstractButton*>(QStringLiteral("btn_Motify_Apply"))->isEnabled());
  auto* box = popup->findChild<QAbstractButton*>(QStringLiteral("chk_Modify_KeyboardValue"));
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));  // on its tick box
  ASSERT_TRUE(popup->capturing());
  // The capture ends after one key and names it in the label.
  sendKey(popup->windowHandle(), QEvent::KeyPress, kZ);
  EXPECT_FALSE(popup->capturing());
  EXPECT_EQ(popup->findChild<QLabel*>(QStringLiteral("lab_Modify_KeyboardValue"))->text(), QStringLiteral("Z"));
  QTest::mouseClick(popup->findChild<QAbstractButton*>(QStringLiteral("opt_Modify_Release")), Qt::LeftButton);
  QTest::mouseClick(popup->findChild<QAbstractButton*>(QStringLiteral("btn_Motify_Apply")), Qt::LeftButton);
  settle();
  const macro::MacroData& second = store().groups()[0].macros[1].data;
  ASSERT_EQ(second.num, before + 1);
  // Z, Linux 44, is stored as 29, as a release with 20 ms, at index before, the old end.
  EXPECT_EQ(second.event(std::size_t(before)), key(29, false, 20));

  // Cancel changes nothing; delete removes the selected event.
  clickEvent(0);
  click("btn_Macro_Modify");
  ASSERT_NE(page_->itemPopup(), nullptr);
  QTest::mouseClick(page_->itemPopup()->findChild<QAbstractButton*>(QStringLiteral("btn_Motify_Cancel")),
                    Qt::LeftButton);
  settle();
  EXPECT_EQ(page_->itemPopup(), nullptr);
  // Cancel closed the editor and left the count as it was.
  EXPECT_EQ(second.num, before + 1);
  // Delete removes the selected first event without asking.
  click("btn_Macro_Delete");
  EXPECT_EQ(second.num, before);
  EXPECT_EQ(events()->topLevelItemCount(), before);
  EXPECT_TRUE(dialogs_->messages.empty());
}

TEST_F(MacroRecordTest, CommandsWithoutASelectionAskForOne) {
  start();
  // With no current event, Delete and Modify each show one message, and the macro keeps its four
  // events.
  events()->setCurrentItem(nullptr);
  click("btn_Macro_Delete");
  click("btn_Macro_Modify");
  ASSERT_EQ(dialogs_->messages.size(), 2u);
  EXPECT_EQ(dialogs_->messages[0].text, text("SelWarn"));
  EXPECT_EQ(store().groups()[0].macros[0].data.num, 4);
}

TEST_F(MacroRecordTest, AFullMacroTakesNoMoreEvents) {
  start();
  clickNode(0, 1);
  macro::MacroRecord& working = store().workingCopy();
  // Fills the slots after the existing events with A presses and releases in turn, 1 ms each, up
  // to kMaxEvents.
  for (std::size_t i = working.data.num; i < macro::kMaxEvents; ++i) {
    working.data.setEvent(i, key(4, i % 2 == 0, 1));
  }
  working.data.num = macro::kMaxEvents;
  // Writes the filled working copy as macro 1 of group 0, so the page now sees a full macro.
  ASSERT_TRUE(store().storeWorkingCopy(0, 1));
  click("btn_Macro_InsertKey");
  EXPECT_EQ(page_->itemPopup(), nullptr);
  ASSERT_EQ(dialogs_->messages.size(), 1u);
  // The refusal shows this literal text with an empty title and opens no editor.
  EXPECT_EQ(dialogs_->messages[0].text, QStringLiteral(" More than limit!"));
  EXPECT_TRUE(dialogs_->messages[0].title.isEmpty());
  EXPECT_EQ(store().groups()[0].macros[1].data.num, macro::kMaxEvents);
}

TEST_F(MacroRecordTest, TheItemEditorLimitsWhatIsTyped) {
  start();
  clickEvent(0);
  click("btn_Macro_InsertKey");
  ASSERT_NE(page_->insertPopup(), nullptr);
  // OK without choosing a place puts the new event after the selected one, at index 1.
  QTest::mouseClick(page_->insertPopup()->findChild<QAbstractButton*>(QStringLiteral("btn_Insert_OK")), Qt::LeftButton);
  PopMacroSetWindow* popup = page_->itemPopup();
  ASSERT_NE(popup, nullptr);
  struct Case {
    const char* kind;  // the kind option that shows the field
    const char* field;
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {
      {"DelayType", "edit_Motify_Delay", "60000", "50000"}, {"DelayType", "edit_Motify_Delay", "50000", "50000"},
      {"XYType", "edit_Motify_Xvalue", "70000", "65535"},   {"XYType", "edit_Motify_Yvalue", "65535", "65535"},
      {"ScrollType", "edit_Scroll_value", "200", "127"},    {"ScrollType", "edit_Scroll_value", "12", "12"},
      {"ScrollType", "edit_Scroll_value", "x7", "7"},  // digits only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    // Clicking the kind option shows its field, which is then typed over whole.
    QTest::mouseClick(popup->findChild<QAbstractButton*>(QLatin1String(c.kind)), Qt::LeftButton);
    auto* edit = popup->findChild<QLineEdit*>(QLatin1String(c.field));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QLatin1String(c.typed));
    EXPECT_EQ(edit->text(), QLatin1String(c.shown));
  }
  // Enter in the delay keeps the event of the kind shown.
  auto* delay = popup->findChild<QLineEdit*>(QStringLiteral("edit_Motify_Delay"));
  delay->setFocus();
  // Return applies with the last kind chosen, scroll; the delay field still holds 50000 from the
  // second delay case and the scroll field 7.
  QTest::keyClick(delay, Qt::Key_Return);
  settle();
  ASSERT_EQ(store().groups()[0].macros[0].data.num, 5);
  const macro::MacroEvent inserted = store().groups()[0].macros[0].data.event(1);
  EXPECT_EQ(inserted.code, macro::code::kScroll);
  EXPECT_EQ(inserted.status, macro::status::kScrollUp);
  EXPECT_EQ(inserted.delay, 50000u);
  EXPECT_EQ(inserted.extra[0], 7);
  EXPECT_EQ(eventColumn(1)[1], "ScrollUp  7");
}

TEST_F(MacroRecordTest, ADpiStepOpensWithoutAKind) {
  start();
  macro::MacroRecord& working = store().workingCopy();
  working.data.setEvent(0, macro::MacroEvent{0, macro::code::kDpi, {1, 0}, 20});
  working.data.numCpi = 1;
  ASSERT_TRUE(store().storeWorkingCopy(0, 0));
  // Moving to the other macro and back rebuilds the list from the stored DPI step.
  clickNode(0, 1);
  clickNode(0, 0);
  EXPECT_EQ(eventColumn(1)[0], "[DPI]:400 ");
  clickEvent(0);
  click("btn_Macro_Modify");
  PopMacroSetWindow* popup = page_->itemPopup();
  ASSERT_NE(popup, nullptr);
  // A DPI step matches no kind, so nothing is checked and Apply stays disabled.
  EXPECT_EQ(popup->kind(), PopMacroSetWindow::Kind::None);
  EXPECT_FALSE(popup->findChild<QAbstractButton*>(QStringLiteral("btn_Motify_Apply"))->isEnabled());
  for (const char* option : {"KeyboardValue", "MouseType", "XYType", "ScrollType", "DelayType"}) {
    EXPECT_FALSE(popup->findChild<QAbstractButton*>(QLatin1String(option))->isChecked()) << option;
  }
  // Made a right click instead.
  QTest::mouseClick(popup->findChild<QAbstractButton*>(QStringLiteral("MouseType")), Qt::LeftButton);
  // Index 2 of the mouse box gives the right click checked below.
  popup->findChild<QComboBox*>(QStringLiteral("btn_Modify_MouseType"))->setCurrentIndex(2);
  QTest::mouseClick(popup->findChild<QAbstractButton*>(QStringLiteral("btn_Motify_Apply")), Qt::LeftButton);
  settle();
  EXPECT_EQ(store().groups()[0].macros[0].data.event(0), key(macro::code::kMouseRight, true, 20));
  // Replacing the DPI step brings numCpi back to 0.
  EXPECT_EQ(store().groups()[0].macros[0].data.numCpi, 0);
  EXPECT_EQ(eventColumn(1)[0], "Right Click");
}

TEST_F(MacroRecordTest, ASkinSwitchEndsTheRecordingWithWhatItHas) {
  startOnNewMacro();
  startRecording();
  press(kA);
  release(kA);
  // The skin switch ends the recording but keeps the two A events, which the rebuilt page lists.
  window_->core().switchSkin();
  EXPECT_FALSE(page_->recording());
  EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
  EXPECT_EQ(stored().num, 2);
  // The page in the new skin shows the recorded macro.
  EXPECT_EQ(eventColumn(1), (std::vector<std::string>{"A", "A"}));
  EXPECT_FALSE(control<QAbstractButton>("btn_Macro_Record")->isChecked());
}

TEST_F(MacroRecordTest, LeavingThePageEndsTheRecording) {
  startOnNewMacro();
  startRecording();
  press(kC);
  release(kC);
  // The home button leaves the page, which ends the recording and keeps the two C events.
  QTest::mouseClick(control<QAbstractButton>("btn_home"), Qt::LeftButton);
  EXPECT_FALSE(page_->recording());
  EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
  EXPECT_EQ(stored().num, 2);
}

}  // namespace
}  // namespace qel::ui::test
