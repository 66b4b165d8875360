// Every popup window of the program, built as the program builds it, in both skins:
// it carries no desktop frame (the skin draws its title bar), it is still a dialog of
// its owner with the modality it had, and its own header moves it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <functional>
#include <memory>

#include "knowledge/key_translator.h"
#include "ui/keyboard/key_popup_window.h"
#include "ui/keyboard/sleep_time_popup.h"
#include "ui/macro/macro_page_insert_popup.h"
#include "ui/macro/pop_macro_set_window.h"
#include "ui/mouse/mouse_button_popup.h"
#include "ui/shell/close_window.h"
#include "ui/shell/setting_window.h"
#include "ui/shell/soft_version_window.h"
#include "ui/support/setting_test_support.h"
#include "ui/toolkit/pop_color_window.h"

namespace qel::ui {
namespace {

// Each test runs once per skin folder name given by the instantiation below. The members are built
// in declaration order, so the hub exists before the recording main window that takes it, and the
// plain owner widget is the parent every popup gets.
class PopupFramesTest : public testing::TestWithParam<const char*> {
 public:
  // Gives the temporary program folder a settings text with Language=1 before any popup reads
  // files from it.
  void SetUp() override { test::fillProgramFolder(dir, "[Set]\nLanguage=1\n"); }

  test::TempDir dir;
  QtMessageHub hub;
  test::RecordingMainWindow main{hub};
  QWidget owner;
  MacVkAndText keys;
};

// One popup to check: the layout file it loads, the object name of the header widget to drag, the
// modality it must keep, and a factory that builds it from the fixture's shared objects.
struct PopupCase {
  const char* layout;
  const char* header;
  Qt::WindowModality modality;
  std::function<std::unique_ptr<Window>(PopupFramesTest&)> make;
};

// Mouse moves carry Qt::NoButton as the changed button, with the held buttons passed separately,
// so a drag looks like a real one. sendEvent delivers the event at once, so the popup's position
// is already updated when the caller reads it.
void send(QWidget& target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
  const QPointF local = target.mapFromGlobal(QPointF(global));
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, local, local, QPointF(global), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

TEST_P(PopupFramesTest, EveryPopupIsAFramelessDialogMovedByItsHeader) {
  const std::vector<PopupCase> cases = {
      {"KBKeyPopup.xml", "popup_title_bar", Qt::ApplicationModal,
       [](PopupFramesTest& t) { return std::make_unique<KeyPopupWindow>(&t.hub, &t.owner); }},
      {"KBSpecialFuncSet.xml", "popup_title_bar", Qt::ApplicationModal,
       [](PopupFramesTest& t) {
         // The sleep-time popup reads the settings file that SetUp wrote into the temporary
         // folder.
         return std::make_unique<SleepTimePopup>(t.dir / "res/Set.ini", t.main.id(), &t.hub, &t.owner);
       }},
      {"popmacroset.xml", "popup_title_bar", Qt::WindowModal,
       [](PopupFramesTest& t) { return std::make_unique<PopMacroSetWindow>(t.keys, t.main.id(), &t.hub, &t.owner); }},
      {"PopMacroInsert.xml", "popup_title_bar", Qt::WindowModal,
       [](PopupFramesTest& t) { return std::make_unique<MacroInsertPopup>([](bool) {}, &t.owner); }},
      {"PopMouseKey.xml", "popup_title_bar", Qt::ApplicationModal,
       [](PopupFramesTest& t) { return std::make_unique<MouseButtonPopup>(MouseButtonPopupSetup{}, &t.owner); }},
      {"PopColor.xml", "popup_title_bar", Qt::ApplicationModal,
       [](PopupFramesTest& t) {
         return std::make_unique<CPopColorWnd>(t.dir.path(), 1, 0xffff0000u, t.main.id(), &t.hub, &t.owner);
       }},
      {"CloseWnd.xml", "popup_title_bar", Qt::NonModal,
       [](PopupFramesTest& t) { return std::make_unique<CloseWindow>(0, 1, t.main.id(), &t.hub, &t.owner); }},
      {"Setting.xml", "setting_title_bar", Qt::NonModal,
       [](PopupFramesTest& t) {
         SettingWindowSetup setup;
         setup.programFolder = t.dir.path();
         setup.mainWindow = t.main.id();
         return std::make_unique<SettingWindow>(std::move(setup), &t.hub, &t.owner);
       }},
      {"SoftVersion.xml", "soft_version_header", Qt::NonModal,
       [](PopupFramesTest& t) {
         SoftVersionContext context;
         context.programFolder = t.dir.path();
         return std::make_unique<SoftVersionWindow>(std::move(context), &t.hub, &t.owner);
       }},
  };
  // The same nine cases run against each skin, so both skins' layout files must name the expected
  // header widgets.
  const LayoutLoader loader = test::skinLoader(GetParam());
  for (const PopupCase& c : cases) {
    SCOPED_TRACE(c.layout);
    // The popup is destroyed at the end of each pass, before the next one is built.
    std::unique_ptr<Window> popup = c.make(*this);
    QString error;
    ASSERT_TRUE(popup->loadLayout(loader, QString::fromLatin1(c.layout), &error)) << error.toStdString();

    const Qt::WindowFlags flags = popup->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    // Masking keeps only the window-type bits, so the popup must be exactly a Dialog and not a
    // Tool, Popup or plain Window. The frameless hint sits outside the mask and is checked
    // separately.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_EQ(popup->parentWidget(), &owner);
    EXPECT_EQ(popup->windowModality(), c.modality);

    // Setting the start position before showing gives the drag a known origin.
    popup->move(200, 150);
    popup->show();
    auto* header = popup->findChild<QWidget*>(QString::fromLatin1(c.header));
    ASSERT_NE(header, nullptr) << c.header;
    // Pressed near the header's left end, on the title rather than the close button.
    const QPoint start = header->mapToGlobal(QPoint(header->width() / 4, header->height() / 2));
    // childAt returns the deepest widget under the point, which may be a label inside the header,
    // so the events reach the widget a real click would hit.
    QWidget* target = popup->childAt(popup->mapFromGlobal(start));
    ASSERT_NE(target, nullptr);
    send(*target, QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(*target, QEvent::MouseMove, start + QPoint(-30, 45), Qt::LeftButton);
    send(*target, QEvent::MouseButtonRelease, start + QPoint(-30, 45), Qt::NoButton);
    // The drag moves by (-30, 45), so the popup goes from (200, 150) to (170, 195).
    EXPECT_EQ(popup->pos(), QPoint(170, 195));
  }
}

INSTANTIATE_TEST_SUITE_P(Skins, PopupFramesTest, testing::Values("res_default", "res_black"));

}  // namespace
}  // namespace qel::ui
