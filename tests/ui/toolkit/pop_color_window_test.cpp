// The colour popup on the offscreen platform: what it shows from the colour file,
// typed colours (hexadecimal past six digits, out-of-range channels), the palette
// with a user slot, and the message "popok" posts to its owner; cancelling in its
// three ways keeps the file as it was.

#include "ui/toolkit/pop_color_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "messaging/messages.h"
#include "mouse/colour_file.h"
#include "platform/ini_profile.h"
#include "ui/support/setting_test_support.h"
#include "ui/toolkit/color_palette.h"

namespace qel::ui {
namespace {

using test::Received;

// Mode-1 popups read and save their palette in this file; the keyboard-mode test checks that its
// own file is a different one.
constexpr char kColourFile[] = "res/MouseDock/MouseA/Config/PopColor.ini";

class PopColorTest : public testing::Test {
 protected:
  void SetUp() override {
    // The program folder gets a settings file whose only content is an empty [Set] section.
    test::fillProgramFolder(dir, "[Set]\n");
    // The values are decimal ARGB. Default slot 2 is left out so the popup has a missing key to
    // draw. User slot 3 is the one the user-slot test selects, and its blue (0000FF) is checked
    // there.
    dir.write(kColourFile, "[Default]\n0=4294901760\n1=4278255360\n7=4294967295\n[SelfDefine]\n3=4278190335\n");
    // Language 1 gives the popup its button words; the first test expects "OK" on popok.
    texts = LanguageTexts::load(dir.path(), 1);
  }

  // The popup is owned by main and sends through the shared hub, so every message it posts can be
  // read back with main.take().
  std::unique_ptr<CPopColorWnd> open(std::uint32_t colour, int mode = 1, const char* skin = "res_default") {
    auto popup = std::make_unique<CPopColorWnd>(dir.path(), mode, colour, main.id(), &hub);
    QString error;
    // EXPECT rather than ASSERT: gtest's ASSERT macros can only be used in functions returning
    // void, and this helper returns the popup.
    EXPECT_TRUE(popup->open(test::skinLoader(skin), &texts, &error)) << error.toStdString();
    popup->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(popup.get()));
    return popup;
  }
  template <class Control>
  static Control* control(CPopColorWnd& popup, const char* name) {
    // A missing name fails the test with that name in the message, and nullptr is returned.
    auto* found = popup.findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  static void click(CPopColorWnd& popup, const char* name) {
    QTest::mouseClick(control<QAbstractButton>(popup, name), Qt::LeftButton);
  }
  // Types into an edit and confirms with Enter.
  static void type(CPopColorWnd& popup, const char* name, const char* text) {
    auto* edit = control<QLineEdit>(popup, name);
    // Selecting everything first makes the typed text replace what the edit shows instead of being
    // added to it.
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(text));
    QTest::keyClick(edit, Qt::Key_Return);
  }
  static std::vector<std::string> edits(CPopColorWnd& popup) {
    std::vector<std::string> out;
    // The order here is hex, red, green, blue, the same order as every expected vector.
    for (const char* name : {"colorHex", "colorR", "colorG", "colorB"}) {
      out.push_back(control<QLineEdit>(popup, name)->text().toStdString());
    }
    return out;
  }
  std::string colourFile() const { return dir.read(kColourFile); }

  test::TempDir dir;
  QtMessageHub hub;
  // Its window id is the owner given to each popup, and take() hands over what it has received so
  // far.
  test::RecordingMainWindow main{hub};
  LanguageTexts texts;
};

TEST_F(PopColorTest, ShowsTheColourFileAndTheInitialColourInBothSkins) {
  for (const char* skin : {"res_default", "res_black"}) {
    SCOPED_TRACE(skin);
    // For 0x12ABCDEF the top byte is dropped: the edits show ABCDEF and 171, 205, 239 (0xAB, 0xCD,
    // 0xEF), and the palette reports 0xFFABCDEF with full alpha.
    auto popup = open(0x12ABCDEF, 1, skin);
    EXPECT_EQ(popup->objectName(), QStringLiteral("PopColorWnd"));
    EXPECT_EQ(edits(*popup), (std::vector<std::string>{"ABCDEF", "171", "205", "239"}));
    EXPECT_EQ(control<ColorPalette>(*popup, "Pallet")->color(), 0xFFABCDEFu);
    EXPECT_TRUE(control<QWidget>(*popup, "def_color0")->styleSheet().contains("#ff0000"));
    EXPECT_TRUE(control<QWidget>(*popup, "def_color2")->styleSheet().contains("#000000"));  // missing key: black
    EXPECT_TRUE(control<QWidget>(*popup, "cust_color3")->styleSheet().contains("#0000ff"));
    EXPECT_EQ(control<QPushButton>(*popup, "popok")->text(), QStringLiteral("OK"));
  }
}

// The rows run in order on one popup, so each row starts from the colour the row before left. For
// example, "12345678ab" keeps 0x5678AB, which is 86, 120, 171, and then "300" for green comes out
// as 255.
TEST_F(PopColorTest, TypedColoursFollowTheEntryRules) {
  auto popup = open(0x000000);
  const struct {
    const char* edit;
    const char* text;
    std::vector<std::string> shown;
  } cases[] = {
      {"colorHex", "ff8000", {"FF8000", "255", "128", "0"}},
      // More than six digits keep the low 24 bits.
      {"colorHex", "12345678ab", {"5678AB", "86", "120", "171"}},
      // Not hexadecimal: the current colour stays (no slot is selected).
      {"colorHex", "12 34", {"5678AB", "86", "120", "171"}},
      {"colorG", "300", {"56FFAB", "86", "255", "171"}},
      {"colorB", "-4", {"56FFFF", "86", "255", "255"}},
      {"colorR", "x", {"00FFFF", "0", "255", "255"}},
  };
  for (const auto& c : cases) {
    type(*popup, c.edit, c.text);
    EXPECT_EQ(edits(*popup), c.shown) << c.edit << " " << c.text;
  }
  // After the last row, the picker, the palette and the preview all hold 0x00FFFF, with alpha
  // forced to FF.
  EXPECT_EQ(popup->picker().currentColour(), 0xFF00FFFFu);
  EXPECT_EQ(control<ColorPalette>(*popup, "Pallet")->color(), 0xFF00FFFFu);
  EXPECT_TRUE(control<QLabel>(*popup, "color_preview")->styleSheet().contains("#00ffff"));
}

TEST_F(PopColorTest, LeavingAnEditTakesItsColour) {
  auto popup = open(0x000000);
  // Focus only moves inside the active window, so the test waits for activation before it sets
  // focus.
  popup->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(popup.get()));
  auto* green = control<QLineEdit>(*popup, "colorG");
  green->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return green->hasFocus(); }));
  // No Enter is pressed: the value has to be taken when focus leaves. 200 is 0xC8, hence 00C800.
  QTest::keyClicks(green, QStringLiteral("200"));
  control<QLineEdit>(*popup, "colorHex")->setFocus();
  EXPECT_TRUE(QTest::qWaitFor([&] { return edits(*popup)[0] == "00C800"; })) << edits(*popup)[0];
}

TEST_F(PopColorTest, AUserSlotTakesThePaletteColourAndOkSavesAndPostsIt) {
  auto popup = open(0x112233, 1);
  // Selecting user slot 3 loads its stored colour into the edits.
  click(*popup, "cust_color3");
  EXPECT_EQ(popup->picker().selectedUser(), 3);
  EXPECT_TRUE(control<QWidget>(*popup, "cust_color3")->property("selected").toBool());
  EXPECT_EQ(edits(*popup)[0], "0000FF");
  auto* palette = control<ColorPalette>(*popup, "Pallet");
  // Any point off the slot's blue will do; the check at 390 makes sure the click really changed
  // the colour.
  QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(palette->width() / 4, palette->height() / 3));
  const std::uint32_t picked = palette->color();
  EXPECT_NE(picked, 0xFF0000FFu);
  EXPECT_EQ(popup->picker().userColours()[3], picked);
  EXPECT_TRUE(control<QWidget>(*popup, "cust_color3")
                  ->styleSheet()
                  .contains(QStringLiteral("#%1").arg(picked & 0xFFFFFF, 6, 16, QLatin1Char('0'))));

  click(*popup, "popok");
  EXPECT_TRUE(popup->finished());
  EXPECT_TRUE(popup->accepted());
  EXPECT_FALSE(popup->isVisible());
  // wParam carries the mode (1) and lParam the picked ARGB value.
  EXPECT_EQ(main.take(), (std::vector<Received>{{msg::kPopColorOk, 1, std::int64_t(picked)}}));
  EXPECT_EQ(ini::readString(dir / kColourFile, "SelfDefine", "3"), std::to_string(picked));
  // Slot 0 was absent from the file before OK and reads back as "0".
  EXPECT_EQ(ini::readString(dir / kColourFile, "SelfDefine", "0"), "0");
}

TEST_F(PopColorTest, TheKeyboardModeKeepsItsOwnFile) {
  auto popup = open(0x010203, mouse::kKeyboardColourMode);
  click(*popup, "cust_color7");
  type(*popup, "colorHex", "abcdef");
  click(*popup, "popok");
  // The typed abcdef comes back with full alpha, and the message carries 2 as its wParam.
  EXPECT_EQ(main.take(), (std::vector<Received>{{msg::kPopColorOk, 2, 0xFFABCDEF}}));
  EXPECT_EQ(mouse::readColourFile(mouse::colourFilePath(dir.path(), 2)).user[7], 0xFFABCDEFu);
  // The mode-1 file's slot 7 stays 0 while the keyboard file's slot 7 takes the colour.
  EXPECT_EQ(mouse::readColourFile(dir / kColourFile).user[7], 0u);
}

TEST_F(PopColorTest, CancellingKeepsTheFileAndSendsNothing) {
  const std::string before = colourFile();
  // Each way of cancelling gets a fresh popup. Escape is a key pressed on the popup; the other two
  // are button names.
  for (const char* how : {"popcancel", "btn_close", "Escape"}) {
    auto popup = open(0x445566);
    click(*popup, "cust_color0");
    type(*popup, "colorHex", "777777");
    // The slot has changed in memory before the cancel, so an unchanged file shows that the change
    // was thrown away.
    EXPECT_EQ(popup->picker().userColours()[0], 0xFF777777u);
    if (std::string(how) == "Escape") {
      QTest::keyClick(popup.get(), Qt::Key_Escape);
    } else {
      click(*popup, how);
    }
    EXPECT_TRUE(popup->finished()) << how;
    EXPECT_FALSE(popup->accepted()) << how;
    EXPECT_TRUE(main.take().empty()) << how;
    EXPECT_EQ(colourFile(), before) << how;
  }
}

// A window that keeps the messages it gets, as the main window would.
class OwnerWindow : public Window {
 public:
  explicit OwnerWindow(QtMessageHub& hub) : Window(&hub) {}
  // Every message is answered with 1, and its payload is not kept.
  std::int64_t handleMessage(const WindowMessage& message) override {
    received.push_back({message.id, message.wParam, message.lParam, {}});
    return 1;
  }
  std::vector<Received> received;
};

TEST_F(PopColorTest, OpenedForAWindowItAnswersThatWindowAndGoesAway) {
  OwnerWindow owner(hub);
  owner.resize(600, 400);
  owner.show();
  // The QPointer turns null once the popup has deleted itself, which the wait after OK relies on.
  QPointer<CPopColorWnd> popup = openColourPopup(owner, test::skinLoader(), &texts, dir.path(), 1, 0xFF00FF00);
  ASSERT_TRUE(popup);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_TRUE(popup->isModal());
  EXPECT_EQ(popup->parentWidget(), &owner);
  QTest::mouseClick(popup->findChild<QPushButton*>(QStringLiteral("popok")), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }));
  // The answer travels through the hub's queue, so it arrives only once the loop runs. It echoes
  // the initial colour because nothing was picked.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !owner.received.empty(); }));
  EXPECT_EQ(owner.received, (std::vector<Received>{{msg::kPopColorOk, 1, 0xFF00FF00}}));

  // A skin without the layout: no popup.
  const LayoutLoader empty(QString::fromStdString(dir.path().string()));
  EXPECT_EQ(openColourPopup(owner, empty, &texts, dir.path(), 1, 0), nullptr);
}

}  // namespace
}  // namespace qel::ui
