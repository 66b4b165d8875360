// Notifications reach the window's one handler with the sender's name, driven by
// real input where the offscreen platform allows it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>
#include <ostream>
#include <vector>

#include "platform/debug_log.h"
#include "support/temp_dir.h"
#include "ui/shell/tray_icon.h"
#include "ui/support/ui_files.h"
#include "ui/toolkit/color_palette.h"
#include "ui/toolkit/combo_box.h"
#include "ui/toolkit/list_elements.h"
#include "ui/toolkit/window.h"

namespace qel::ui {

// One recorded notification cut down to the fields the tests compare; the defaulted equality lets
// EXPECT_EQ compare whole vectors of them.
struct Seen {
  QString type;
  QString name;
  std::int64_t wParam = 0;
  std::int64_t lParam = 0;
  bool operator==(const Seen&) const = default;
};

// Google Test finds this printer by argument-dependent lookup because it sits in the same
// namespace as Seen, so a failed comparison prints each entry as type(name, wParam, lParam).
void PrintTo(const Seen& seen, std::ostream* out) {
  *out << seen.type.toStdString() << "(" << seen.name.toStdString() << ", " << seen.wParam << ", " << seen.lParam
       << ")";
}

namespace {

using test::uiColumn;
using test::uiDocument;
using test::uiStringProperty;
using test::uiWidget;

// Upper bound in milliseconds for every qWaitFor poll; a wait fails only if its condition is still
// false after five seconds.
constexpr int kDeadlineMs = 5000;

// Window whose notify handler records every notification, so a test can compare what arrived, in
// order, against a list of expected entries.
class RecordingWindow : public Window {
 public:
  using Window::Window;

  // Every notification is appended. The tree item and sender are kept only when present, so a
  // later notification without them does not erase the last known ones; lastSender becomes null by
  // itself if the sender is destroyed.
  void notify(const Notification& n) override {
    seen_.push_back({n.type, n.senderName, n.wParam, n.lParam});
    if (n.treeItem) lastTreeItem = n.treeItem;
    if (n.sender) lastSender = n.sender;
  }

  // The notifications of these kinds since the last call, in order.
  std::vector<Seen> take(std::initializer_list<QLatin1String> kinds) {
    // The outer loop runs over arrival order, so the picked entries keep that order whatever order
    // the kinds are listed in; a kind listed twice would pick each entry twice.
    std::vector<Seen> picked;
    for (const auto& seen : seen_) {
      for (const auto& kind : kinds) {
        if (seen.type == kind) picked.push_back(seen);
      }
    }
    // Everything is cleared, including kinds that were not picked, so take({}) works as a reset
    // that returns nothing.
    seen_.clear();
    return picked;
  }
  // Unlike take, this leaves the record untouched, so it can be polled repeatedly inside qWaitFor.
  bool has(QLatin1String kind, const QString& name) const {
    return std::any_of(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.type == kind && s.name == name; });
  }

  // Raw pointer that is never reset; it stays valid only while the tree keeps that item.
  QTreeWidgetItem* lastTreeItem = nullptr;
  // QPointer so a sender deleted after notifying reads as null instead of dangling.
  QPointer<QObject> lastSender;

 private:
  // Entries since the last take, in arrival order.
  std::vector<Seen> seen_;
};

// Builds the main window's layout: a 420 by 760 widget named main with one column of named
// controls. The two options sit in separate panels but carry the same group property, ColSel,
// which the click test relies on.
std::string mainLayout() {
  const std::string horizontal = "<property name=\"orientation\"><enum>Qt::Horizontal</enum></property>";
  const std::string maximum = "<property name=\"maximum\"><number>100</number></property>";
  const std::string colSel = uiStringProperty("group", "ColSel", false);
  return uiDocument(
      uiWidget("QWidget", "main",
               test::uiGeometry(0, 0, 420, 760) + uiStringProperty("windowTitle", "Qel") +
                   uiColumn("column",
                            {uiWidget("QPushButton", "btn_close"),
                             uiWidget("QWidget", "panel_a",
                                      uiColumn("column_a", {uiWidget("QPushButton", "opt_KBLed_ColSel0", colSel)})),
                             uiWidget("QWidget", "panel_b",
                                      uiColumn("column_b", {uiWidget("QPushButton", "opt_KBLed_ColSel1", colSel)})),
                             uiWidget("QCheckBox", "chk_MouseLed_ColEn0"),
                             uiWidget("QSlider", "slider_KBLed_BrightVal", horizontal + maximum),
                             uiWidget("QLineEdit", "Edit_Sleep_Time"), uiWidget("QListWidget", "list_Macro_KeyDisplay"),
                             uiWidget("QTreeWidget", "tre_Macro_GroupDisplay"), uiWidget("QComboBox", "combo_lang"),
                             uiWidget("ColorPalette", "Pallet")})));
}

// Each test gets a fresh temporary skin folder, a loader rooted at it and a loaded, shown
// RecordingWindow. Layouts are written as .ui files but requested by their .xml name; the
// missing-page test shows an error for missing.xml naming missing.ui, so the loader maps one name
// to the other.
class WindowNotifyTest : public testing::Test {
 protected:
  // The file must be written before loading, and the window must be exposed before any simulated
  // input, because input goes to real widget geometry; a failed ASSERT here stops the test before
  // its body runs.
  void SetUp() override {
    skin_.write("MainWnd.ui", mainLayout());
    QString error;
    ASSERT_TRUE(window_.loadLayout(loader_, QStringLiteral("MainWnd.xml"), &error)) << error.toStdString();
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }

  // Throws instead of returning null, so a missing control fails the test with a readable message
  // rather than a null dereference.
  template <class Control>
  Control& control(const char* name) {
    auto* found = window_.control<Control>(QString::fromLatin1(name));
    if (!found) throw std::runtime_error(std::string("no control ") + name);
    return *found;
  }

  // Declaration order matters: loader_ is built from skin_'s path, so skin_ must come first, and
  // window_ is destroyed before both.
  test::TempDir skin_;
  LayoutLoader loader_{QString::fromStdString(skin_.path().string())};
  RecordingWindow window_;
};

// has() does not clear, so the first windowInit is still recorded when take runs; exactly one
// entry after hide and a second show proves the second show sent none.
TEST_F(WindowNotifyTest, WindowInitArrivesOnceAfterTheFirstShow) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.has(notify::windowInit, QStringLiteral("main")); }, kDeadlineMs));
  EXPECT_EQ(window_.windowTitle(), QStringLiteral("Qel"));
  window_.hide();
  window_.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(window_.take({notify::windowInit}), (std::vector<Seen>{{notify::windowInit, "main", 0, 0}}));
}

TEST_F(WindowNotifyTest, ClickedButtonsOptionsAndCheckBoxesNotifyByName) {
  auto& option0 = control<QPushButton>("opt_KBLed_ColSel0");
  auto& option1 = control<QPushButton>("opt_KBLed_ColSel1");
  auto& check = control<QCheckBox>("chk_MouseLed_ColEn0");
  // Drops windowInit and anything else raised while the window was loaded and shown.
  window_.take({});

  QTest::mouseClick(&control<QPushButton>("btn_close"), Qt::LeftButton);
  QTest::mouseClick(&option0, Qt::LeftButton);
  // The options sit in different containers and still form one group: selecting
  // the second one unselects the first without a notification for it.
  QTest::mouseClick(&option1, Qt::LeftButton);
  QTest::mouseClick(&option1, Qt::LeftButton);  // already selected: a click, no change
  const QPoint box(6, check.height() / 2);      // a check box takes clicks on its box and text only
  QTest::mouseClick(&check, Qt::LeftButton, {}, box);
  QTest::mouseClick(&check, Qt::LeftButton, {}, box);

  // For each changed state, selectChanged comes before click, and wParam carries the checked state
  // after the click. opt_KBLed_ColSel0, unselected when ColSel1 is chosen, gets no entry, and the
  // repeated click on ColSel1 yields a click only.
  const std::vector<Seen> expected{
      {notify::click, "btn_close", 0, 0},
      {notify::selectChanged, "opt_KBLed_ColSel0", 1, 0},
      {notify::click, "opt_KBLed_ColSel0", 1, 0},
      {notify::selectChanged, "opt_KBLed_ColSel1", 1, 0},
      {notify::click, "opt_KBLed_ColSel1", 1, 0},
      {notify::click, "opt_KBLed_ColSel1", 1, 0},
      {notify::selectChanged, "chk_MouseLed_ColEn0", 1, 0},
      {notify::click, "chk_MouseLed_ColEn0", 1, 0},
      {notify::selectChanged, "chk_MouseLed_ColEn0", 0, 0},
      {notify::click, "chk_MouseLed_ColEn0", 0, 0},
  };
  EXPECT_EQ(window_.take({notify::click, notify::selectChanged}), expected);
  EXPECT_FALSE(option0.isChecked());
  // Both options belong to one group even though they live in different panels.
  EXPECT_EQ(window_.optionGroups().selected(QStringLiteral("ColSel")), &option1);
  EXPECT_EQ(window_.optionGroups().options(QStringLiteral("ColSel")).size(), 2);

  // Clearing leaves the group with no selection.
  window_.optionGroups().clearSelection(QStringLiteral("ColSel"));
  EXPECT_EQ(window_.optionGroups().selected(QStringLiteral("ColSel")), nullptr);
}

// Only user input is reported. A key step gives one valueChanged; during a drag each handle
// position gives moveValueChanged, and releasing the handle gives one valueChanged with the final
// value.
TEST_F(WindowNotifyTest, SliderTellsDragsAndCommittedValuesButNotValuesSetByTheProgram) {
  auto& slider = control<QSlider>("slider_KBLed_BrightVal");
  window_.take({});

  const QString name = slider.objectName();
  slider.setValue(50);  // the program's own change
  QCoreApplication::processEvents();
  EXPECT_EQ(window_.take({notify::valueChanged, notify::moveValueChanged}), std::vector<Seen>{});

  // With the default single step of 1, the value goes from 50 to 51, matching the expected wParam.
  QTest::keyClick(&slider, Qt::Key_Right);
  QCoreApplication::processEvents();  // commits come from the event loop, once value() has settled
  EXPECT_EQ(window_.take({notify::valueChanged, notify::moveValueChanged}),
            (std::vector<Seen>{{notify::valueChanged, name, 51, 0}}));

  // A drag: the handle goes down, moves, and comes up.
  slider.setSliderDown(true);
  // While the slider is down, each new position is reported as a move, 30 and then 35.
  slider.setSliderPosition(30);
  slider.setSliderPosition(35);
  // Releasing the handle commits the last position, so the value is 35 and a single valueChanged
  // follows both moves.
  slider.setSliderDown(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(slider.value(), 35);
  const std::vector<Seen> drag{
      {notify::moveValueChanged, name, 30, 0},
      {notify::moveValueChanged, name, 35, 0},
      {notify::valueChanged, name, 35, 0},
  };
  EXPECT_EQ(window_.take({notify::valueChanged, notify::moveValueChanged}), drag);
}

// The program's setText is silent. Each typed character gives one textChanged with wParam 0,
// Return gives returnKey, and moving focus gives killFocus on the edit before setFocus on the
// button.
TEST_F(WindowNotifyTest, EditTellsTypingEnterAndFocus) {
  auto& edit = control<QLineEdit>("Edit_Sleep_Time");
  // Focus is only given inside the active window, so the test waits for activation before asking
  // for focus.
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  edit.setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit.hasFocus(); }, kDeadlineMs));
  edit.setText(QStringLiteral("5"));  // the program's own text: no notification
  window_.take({});

  // setText leaves the cursor after the "5", so typing "12" appends and the text ends as "512", as
  // checked below.
  QTest::keyClicks(&edit, QStringLiteral("12"));
  QTest::keyClick(&edit, Qt::Key_Return);
  control<QPushButton>("btn_close").setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !edit.hasFocus(); }, kDeadlineMs));

  const std::vector<Seen> expected{
      {notify::textChanged, "Edit_Sleep_Time", 0, 0}, {notify::textChanged, "Edit_Sleep_Time", 0, 0},
      {notify::returnKey, "Edit_Sleep_Time", 0, 0},   {notify::killFocus, "Edit_Sleep_Time", 0, 0},
      {notify::setFocus, "btn_close", 0, 0},
  };
  EXPECT_EQ(window_.take({notify::textChanged, notify::returnKey, notify::setFocus, notify::killFocus}), expected);
  EXPECT_EQ(edit.text(), QStringLiteral("512"));
}

// Enter and leave are delivered with sendEvent, which runs synchronously, so take right afterwards
// already sees them without running the event loop.
TEST_F(WindowNotifyTest, MouseEnterAndLeaveAreToldForNamedControlsOnly) {
  auto& button = control<QPushButton>("btn_close");
  auto& list = control<QListWidget>("list_Macro_KeyDisplay");
  window_.take({});
  // Local, scene and global positions are all (1, 1); only the event type matters here.
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&button, &enter);
  QCoreApplication::sendEvent(&button, &leave);
  QCoreApplication::sendEvent(list.viewport(), &enter);  // Qt's inner part: silent
  EXPECT_EQ(window_.take({notify::mouseEnter, notify::mouseLeave}),
            (std::vector<Seen>{{notify::mouseEnter, "btn_close", 0, 0}, {notify::mouseLeave, "btn_close", 0, 0}}));
}

// wParam is the row concerned; for itemSelect, lParam is the previous selected row, or -1 when
// there was none. A right click on a row reports itemRightClick first and then the selection it
// causes.
TEST_F(WindowNotifyTest, ListTellsSelectionClicksAndRightClicksByRow) {
  auto& list = control<QListWidget>("list_Macro_KeyDisplay");
  list.addItems({QStringLiteral("A down"), QStringLiteral("A up"), QStringLiteral("Delay")});
  window_.take({});

  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
  QTest::mouseClick(list.viewport(), Qt::RightButton, {}, list.visualItemRect(list.item(2)).center());
  // A point three pixels above the bottom of the viewport; the assertion checks the three rows
  // really end above it before relying on it.
  const QPoint empty(5, list.viewport()->height() - 3);
  ASSERT_EQ(list.itemAt(empty), nullptr);
  QTest::mouseClick(list.viewport(), Qt::RightButton, {}, empty);  // below the rows: nothing

  const std::vector<Seen> expected{
      {notify::itemSelect, "list_Macro_KeyDisplay", 1, -1},
      {notify::itemClick, "list_Macro_KeyDisplay", 1, 0},
      {notify::itemRightClick, "list_Macro_KeyDisplay", 2, 0},
      {notify::itemSelect, "list_Macro_KeyDisplay", 2, 1},
  };
  EXPECT_EQ(window_.take({notify::itemSelect, notify::itemClick, notify::itemRightClick}), expected);
}

// Entries carry the item's row under its parent in wParam and the parent's row in lParam, with -1
// when the item is top level: Group 1 gives (0, -1) and Macro b of Group 2 gives (1, 1).
TEST_F(WindowNotifyTest, TreeTellsItemsByRowUnderTheirParent) {
  auto& tree = control<QTreeWidget>("tre_Macro_GroupDisplay");
  for (const char* groupName : {"Group 1", "Group 2"}) {
    auto* group = new QTreeWidgetItem(&tree, QStringList{QString::fromLatin1(groupName)});
    new QTreeWidgetItem(group, QStringList{QStringLiteral("Macro a")});
    new QTreeWidgetItem(group, QStringList{QStringLiteral("Macro b")});
  }
  // Children must be expanded and scrolled into view for visualItemRect to give a point inside the
  // viewport.
  tree.expandAll();
  QTreeWidgetItem* macroB = tree.topLevelItem(1)->child(1);
  tree.scrollToItem(macroB);
  window_.take({});

  // A double click is a click and then a second press that the platform reports as a double click.
  const QPoint macroBCentre = tree.visualItemRect(macroB).center();
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, macroBCentre);
  QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, macroBCentre);
  EXPECT_EQ(window_.take({notify::treeItemDoubleClick}),
            (std::vector<Seen>{{notify::treeItemDoubleClick, "tre_Macro_GroupDisplay", 1, 1}}));
  // The notification also carries the item itself, so a handler need not map rows back to items.
  EXPECT_EQ(window_.lastTreeItem, macroB);

  tree.scrollToItem(tree.topLevelItem(0));
  QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, tree.visualItemRect(tree.topLevelItem(0)).center());
  // Top-level items report -1 as their parent row.
  EXPECT_EQ(window_.take({notify::itemRightClick}),
            (std::vector<Seen>{{notify::itemRightClick, "tre_Macro_GroupDisplay", 0, -1}}));
}

// Opening the list gives preDropDown and then dropDown. Only the key press after
// setCurrentIndex(0) is a user choice: moving from row 0 to row 1 gives itemSelect with wParam 1
// and lParam -1.
TEST_F(WindowNotifyTest, ComboBoxTellsItsListOpeningAndTheUsersChoice) {
  auto& combo = control<ComboBox>("combo_lang");
  combo.addItems({QStringLiteral("English"), QStringLiteral("Deutsch")});
  combo.setCurrentIndex(0);  // the program's own choice: no notification
  window_.take({});

  combo.showPopup();
  combo.hidePopup();
  QTest::keyClick(&combo, Qt::Key_Down);
  const std::vector<Seen> expected{
      {notify::preDropDown, "combo_lang", 0, 0},
      {notify::dropDown, "combo_lang", 0, 0},
      {notify::itemSelect, "combo_lang", 1, -1},
  };
  EXPECT_EQ(window_.take({notify::preDropDown, notify::dropDown, notify::itemSelect}), expected);
}

// Only a pick with the mouse is reported; the program's setColor is not. The notification's wParam
// carries the picked colour as a QRgb widened to 64 bits.
TEST_F(WindowNotifyTest, PalettePickTellsTheColourAndProgramChangesDoNot) {
  auto& palette = control<ColorPalette>("Pallet");
  palette.setColor(qRgb(0x12, 0x34, 0x56));
  window_.take({});
  EXPECT_EQ(window_.take({notify::colorChanged}), std::vector<Seen>{});
  // Near the top left of the field: red at full saturation, at the brightness the colour had (0x56).
  QTest::mouseClick(&palette, Qt::LeftButton, {}, QPoint(1, 1));
  // Red equals the earlier brightness 0x56, while green and blue only need to stay below 0x08,
  // which leaves room for the one-pixel offset from the corner.
  const QRgb picked = palette.color();
  EXPECT_EQ(qRed(picked), 0x56);
  EXPECT_LT(qGreen(picked), 0x08);
  EXPECT_LT(qBlue(picked), 0x08);
  EXPECT_EQ(window_.take({notify::colorChanged}),
            (std::vector<Seen>{{notify::colorChanged, "Pallet", static_cast<std::int64_t>(picked), 0}}));
}

// Each created part is a separate widget loaded from the element layout. appendListElement returns
// the row it used: 0, 1 and 2 in turn. Every row's button has the same name, so the notification
// alone cannot tell rows apart.
TEST_F(WindowNotifyTest, ListElementsFromALayoutNotifyAndKnowTheirRow) {
  skin_.write("KBSelProfileListElement.ui",
              uiDocument(uiWidget(
                  "QWidget", "element",
                  uiColumn("row", {uiWidget("QLabel", "ProfileName"), uiWidget("QPushButton", "DeleteProfile")}))));
  auto& list = control<QListWidget>("list_Macro_KeyDisplay");
  for (int i = 0; i < 3; ++i) {
    QString error;
    auto element = window_.createPart(loader_, QStringLiteral("KBSelProfileListElement.xml"), &error);
    ASSERT_NE(element, nullptr) << error.toStdString();
    element->findChild<QLabel*>(QStringLiteral("ProfileName"))->setText(QStringLiteral("Profile%1").arg(i));
    EXPECT_EQ(appendListElement(list, std::move(element)), i);
  }
  // Brings row 1's button into view so the click lands on it.
  list.scrollToItem(list.item(1));
  auto* secondDelete = list.itemWidget(list.item(1))->findChild<QPushButton*>(QStringLiteral("DeleteProfile"));
  window_.take({});
  QTest::mouseClick(secondDelete, Qt::LeftButton);
  EXPECT_EQ(window_.take({notify::click}), (std::vector<Seen>{{notify::click, "DeleteProfile", 0, 0}}));
  // The row comes from the recorded sender; a widget outside the list gives -1.
  EXPECT_EQ(listRowOf(list, window_.lastSender), 1);
  EXPECT_EQ(listRowOf(list, &control<QPushButton>("btn_close")), -1);
}

// Loading a page into panel_b replaces the one already there. The old page's options leave
// DefaultProfileGroup, so the count goes from 2 to 1. A failed load returns null with an error
// naming the .ui file and leaves the current page in place.
TEST_F(WindowNotifyTest, APageLoadedIntoAContainerReplacesTheOldPageAndItsOptions) {
  const std::string profileGroup = uiStringProperty("group", "DefaultProfileGroup", false);
  skin_.write("KBKey.ui",
              uiDocument(uiWidget("QWidget", "kbkey",
                                  uiColumn("c", {uiWidget("QPushButton", "DefaultProfile0", profileGroup),
                                                 uiWidget("QPushButton", "DefaultProfile1", profileGroup)}))));
  skin_.write("mousekey.ui",
              uiDocument(uiWidget("QWidget", "mousekey",
                                  uiColumn("c", {uiWidget("QPushButton", "DefaultProfile0", profileGroup)}))));
  auto& container = control<QWidget>("panel_b");
  QString error;
  QPointer<QWidget> keyboardPage = window_.loadInto(container, loader_, QStringLiteral("KBKey.xml"), &error);
  ASSERT_NE(keyboardPage, nullptr) << error.toStdString();
  EXPECT_EQ(window_.optionGroups().options(QStringLiteral("DefaultProfileGroup")).size(), 2);

  QPointer<QWidget> mousePage = window_.loadInto(container, loader_, QStringLiteral("mousekey.xml"), &error);
  ASSERT_NE(mousePage, nullptr) << error.toStdString();
  EXPECT_EQ(window_.optionGroups().options(QStringLiteral("DefaultProfileGroup")).size(), 1);
  // The old page is deleted later rather than at once, so the test polls until the QPointer
  // becomes null.
  ASSERT_TRUE(QTest::qWaitFor([&] { return keyboardPage.isNull(); }, kDeadlineMs));
  // Waits for exposure again before clicking, so the new page has geometry.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  window_.take({});
  QTest::mouseClick(mousePage->findChild<QPushButton*>(QStringLiteral("DefaultProfile0")), Qt::LeftButton);
  EXPECT_EQ(window_.take({notify::selectChanged}),
            (std::vector<Seen>{{notify::selectChanged, "DefaultProfile0", 1, 0}}));
  // The error names missing.ui even though missing.xml was requested.
  EXPECT_EQ(window_.loadInto(container, loader_, QStringLiteral("missing.xml"), &error), nullptr);
  EXPECT_TRUE(error.contains(QStringLiteral("missing.ui")));
  EXPECT_FALSE(mousePage.isNull());
}

// Menu actions are reported as itemClick under the action's name, including an action that lives
// in a submenu. A layout whose root is not a QMenu is refused.
TEST_F(WindowNotifyTest, MenuFromALayoutTellsTheChosenItemByName) {
  skin_.write(
      "tray_menu.ui",
      uiDocument("<widget class=\"QMenu\" name=\"tray_menu\">"
                 "<action name=\"show\"><property name=\"text\"><string>Show</string></property></action>"
                 "<action name=\"exit\"><property name=\"text\"><string>Exit</string></property></action>" +
                 uiWidget("QMenu", "menu_more",
                          "<action name=\"menu_Macro_InsertKB\"/><addaction name=\"menu_Macro_InsertKB\"/>") +
                 "<addaction name=\"show\"/><addaction name=\"menu_more\"/><addaction name=\"exit\"/></widget>"));
  // The menu appears at the window's point (10, 10) in global coordinates, and it is found below
  // as a named child of the window.
  ASSERT_TRUE(window_.popupMenu(loader_, QStringLiteral("tray_menu.xml"), window_.mapToGlobal(QPoint(10, 10))));
  auto* menu = window_.findChild<QMenu*>(QStringLiteral("tray_menu"));
  ASSERT_NE(menu, nullptr);
  window_.take({});
  // Triggering actions directly makes the test independent of where the popup landed.
  menu->findChild<QAction*>(QStringLiteral("menu_Macro_InsertKB"))->trigger();
  menu->findChild<QAction*>(QStringLiteral("exit"))->trigger();
  EXPECT_EQ(window_.take({notify::itemClick}),
            (std::vector<Seen>{{notify::itemClick, "menu_Macro_InsertKB", 0, 0}, {notify::itemClick, "exit", 0, 0}}));

  skin_.write("not_a_menu.ui", uiDocument(uiWidget("QWidget", "plain")));
  EXPECT_FALSE(window_.popupMenu(loader_, QStringLiteral("not_a_menu.xml"), QPoint()));
}

// A name that exists but has the wrong type gives null. A name that does not exist gives null and
// writes that name to the debug log, which DebugCapture collects while it lives.
TEST_F(WindowNotifyTest, ControlsAreFoundByNameAndTypeAndAMissingOneIsLogged) {
  DebugCapture log;
  EXPECT_NE(window_.control<QSlider>(QStringLiteral("slider_KBLed_BrightVal")), nullptr);
  EXPECT_EQ(window_.control<QSlider>(QStringLiteral("btn_close")), nullptr);  // there, but not a slider
  EXPECT_EQ(window_.control(QStringLiteral("battery_Text")), nullptr);
  EXPECT_TRUE(log.contains("battery_Text"));
}

// The .ui text is cut off in the middle of a tag, so parsing fails. The error names the file, and
// the window keeps its earlier name and children.
TEST_F(WindowNotifyTest, AFailedLoadKeepsTheWindowAsItWas) {
  skin_.write("broken.ui", "<ui version=\"4.0\"><widget class=\"QWidget\"");
  QString error;
  EXPECT_FALSE(window_.loadLayout(loader_, QStringLiteral("broken.xml"), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("broken.ui"))) << error.toStdString();
  EXPECT_EQ(window_.objectName(), QStringLiteral("main"));
  EXPECT_NE(window_.findChild<QPushButton*>(QStringLiteral("btn_close")), nullptr);
}

// show() succeeds exactly when the platform reports a notification area; otherwise the log
// explains why the icon is missing.
TEST_F(WindowNotifyTest, TrayIconShowsOnlyWhereTheDesktopHasANotificationArea) {
  TrayIcon tray(window_, QStringLiteral("tray"));
  DebugCapture log;
  EXPECT_EQ(tray.show(), TrayIcon::available());
  EXPECT_EQ(tray.inArea(), TrayIcon::available());
  if (!TrayIcon::available()) {
    EXPECT_TRUE(log.contains("notification area"));
  }
}

// The area check is injected. show() fails while there is no area, yet the icon stays wanted, so
// each later checkArea follows the area and reports each change. After hide() the icon is no
// longer wanted, so an area that appears again is ignored and not reported, and the record stays
// {true, false}.
TEST_F(WindowNotifyTest, TrayIconFollowsAnAreaThatComesAndGoes) {
  bool area = false;
  TrayIcon tray(window_, QStringLiteral("tray"), [&area] { return area; });
  std::vector<bool> told;
  tray.onAreaChanged([&told](bool present) { told.push_back(present); });
  EXPECT_FALSE(tray.show());
  area = true;
  tray.checkArea();
  EXPECT_TRUE(tray.inArea());
  area = false;
  tray.checkArea();
  EXPECT_FALSE(tray.inArea());
  area = true;
  tray.hide();  // not wanted: an area that appears changes nothing
  tray.checkArea();
  EXPECT_FALSE(tray.inArea());
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace qel::ui
