// Every text of the main window, its pages and its popups fits its control, in each
// shipped language and skin: the window is opened with a keyboard and a mouse, every
// page and popup is shown as the user opens it, and each visible text is measured
// against the room its control has. Run it alone to see every cut text at once:
//   build-dev/tests/test_ui_clipped_text_test
// A failure reads "<skin>/<language>/<view>: <control> '<text>' needs Wpx, has Hpx".

#include "ui/support/clipped_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/device_session.h"
#include "app/language_file.h"
#include "platform/ini_profile.h"
#include "sim/memory_backend.h"
#include "support/in_process_session.h"
#include "support/temp_dir.h"
#include "ui/keyboard/keyboard_page.h"
#include "ui/keyboard/keyboard_page_dialogs.h"
#include "ui/mouse/mouse_page.h"
#include "ui/shell/main_window.h"
#include "ui/support/setting_test_support.h"
#include "ui/toolkit/animated_tab_layout.h"
#include "ui/toolkit/qt_message_hub.h"

namespace qel::ui {
namespace {

namespace fs = std::filesystem;

// Every wait in this file fails its assertion after this many milliseconds, including the long
// settle after a view opens.
constexpr int kDeadlineMs = 20000;

// One parameter of the suite: skin names a folder under res, language is used only in names and
// failure text, and languageIndex is the value written to Set.ini and passed to
// LanguageTexts::load.
struct Look {
  const char* skin;
  const char* language;
  int languageIndex;  // Set.ini "Language"
};

// Lets gtest print the parameter as "skin/language" in its messages instead of raw bytes.
void PrintTo(const Look& look, std::ostream* out) { *out << look.skin << "/" << look.language; }

// Gives each instance a test name such as res_black_jp; the underscore is used because gtest names
// allow no slash.
std::string lookName(const testing::TestParamInfo<Look>& info) {
  return std::string(info.param.skin) + "_" + info.param.language;
}

class ClippedTextTest : public testing::TestWithParam<Look> {
 protected:
  void SetUp() override {
    // The resources are copied into a temporary program folder so that the Set.ini writes below
    // change only this test's copy.
    fs::create_directories(program() / "res");
    fs::copy(test::sourceDir() / "res", program() / "res", fs::copy_options::recursive);
    // The skin is chosen through ResPath, relative to the program folder, for example
    // res/res_default.
    ini::writeString(settingsFile(), "Init", "ResPath", std::string("res/") + GetParam().skin);
    ini::writeString(settingsFile(), "Set", "Language", std::to_string(GetParam().languageIndex));
    ini::writeString(settingsFile(), "Set", "LanguageFromDesktop", "0");
    backend_ = std::make_shared<sim::MemoryBackend>();
    backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb").memory->setStatus(1, 0x50);
    backend_->addDevice(sim::DeviceKind::Mouse, 0x3151, 0x5023, "QEL M7 Mouse", "mouse");
    // The session runs in process over the memory backend holding the two devices added above; the
    // texts are loaded with the same index, so text() returns the strings the window shows.
    session_ = test::inProcessSession(program(), backend_);
    texts_ = LanguageTexts::load(program(), GetParam().languageIndex);
  }
  void TearDown() override {
    // Popups left open by a keepOpen view, or by the last view, are closed before the window goes;
    // the window is destroyed before the hub it was built on.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top != window_.get() && top->isVisible()) top->close();
    }
    window_.reset();
    hub_.reset();
  }

  fs::path program() const { return dir_.path() / "program"; }
  fs::path settingsFile() const { return program() / "res" / "Set.ini"; }
  QString text(const char* id) const { return QString::fromStdString(texts_.text(id)); }

  // The window with the program's own pages, as the program starts.
  void start(bool devices) {
    MainWindowSetup setup;
    setup.programFolder = program();
    setup.settingsFile = settingsFile();
    // With devices false the window gets no session at all, which is the no-device case of the
    // second test.
    setup.session = devices ? session_.get() : nullptr;
    setup.watchBus = false;
    setup.settleDelay = std::chrono::milliseconds(0);
    window_ = std::make_unique<CQelMainWnd>(*hub_, setup);
    QString error;
    ASSERT_TRUE(window_->create(&error)) << error.toStdString();
    window_->show();
    // The window must have shown its first scan before any page is used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->core().firstScanShown(); }, kDeadlineMs));
    if (devices) {
      // With devices, start waits until the keyboard page exists, has loaded and holds a session;
      // dynamic_cast yields null while the page is not a KeyboardPage, which keeps the wait going.
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            auto* keyboard = dynamic_cast<KeyboardPage*>(window_->keyboardPage());
            return keyboard && keyboard->loaded() && keyboard->session();
          },
          kDeadlineMs));
    }
    settle();
  }

  // Runs, messages, slides and deferred deletes are all done.
  void settle() {
    // Polled until every part is idle: a page that is absent or has no session counts as idle, the
    // hub check uses a zero wait, and each pass first deletes widgets queued for deferred
    // deletion, so closed popups are gone before texts are measured.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          auto* keyboard = dynamic_cast<KeyboardPage*>(window_->keyboardPage());
          auto* mouse = dynamic_cast<MousePage*>(window_->mousePage());
          const bool keyboardIdle = !keyboard || !keyboard->session() ||
                                    (!keyboard->session()->applyBusy() && !keyboard->session()->hasPendingApply());
          const auto tabs = window_->findChildren<AnimatedTabLayout*>();
          const bool still =
              std::none_of(tabs.begin(), tabs.end(), [](const AnimatedTabLayout* t) { return t->isAnimating(); });
          return keyboardIdle && (!mouse || !mouse->busy()) && still &&
                 !hub_->waitForPending(1, std::chrono::milliseconds(0)) && !window_->core().keyboardBusy() &&
                 !window_->core().pollsOut() && !window_->core().scansOut();
        },
        kDeadlineMs));
    // One last pass handles events posted while the conditions were being checked.
    QApplication::processEvents();
  }

  // A real click on a button of the main window or of a window it opened.
  std::function<void()> click(const char* name) {
    // The button is looked up only when the view opens, because it often lives in a popup that the
    // previous view opened.
    return [this, name] {
      QAbstractButton* button = nullptr;
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            // Every visible top-level window is searched; if several hold a visible button of that
            // name, the one found last is clicked.
            for (QWidget* top : QApplication::topLevelWidgets()) {
              auto* found = top->isVisible() ? top->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
              if (found && found->isVisible()) button = found;
            }
            return button != nullptr;
          },
          kDeadlineMs))
          << name;
      button->click();
    };
  }

  struct View {
    const char* name;
    std::function<void()> open;
    bool keepOpen = false;  // the next views are opened from it
  };

  // Shows each view in turn and returns every cut text of the main window and of the
  // windows open with it.
  QStringList walk(const std::vector<View>& views) {
    // Failures collect here instead of stopping at the first, so one run lists every cut text.
    QStringList cut;
    const QString look = QStringLiteral("%1/%2/").arg(QLatin1String(GetParam().skin), GetParam().language);
    for (const View& view : views) {
      view.open();
      settle();
      const QString where = look + QLatin1String(view.name);
      // The main window is measured under "<skin>/<language>/<view>", for example
      // "res_black/de/key popup".
      cut << test::clippedTexts(*window_, where);
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window_.get() || !top->isVisible()) continue;
        // Each other open window adds its objectName to the path; unless the view is keepOpen, it
        // is closed once measured, so the next view starts from the main window alone.
        cut << test::clippedTexts(*top, where + QLatin1Char('/') + top->objectName());
        if (!view.keepOpen) top->close();
      }
      // A second settle lets closing and deferred deletion finish before the next view opens.
      settle();
    }
    return cut;
  }

  test::TempDir dir_;
  std::shared_ptr<sim::MemoryBackend> backend_;
  std::unique_ptr<DeviceSession> session_;
  // The hub is created with the fixture, before start, because the window is built on it.
  std::unique_ptr<QtMessageHub> hub_ = std::make_unique<QtMessageHub>();
  std::unique_ptr<CQelMainWnd> window_;
  LanguageTexts texts_;
};

// The order of views matters: each keepOpen entry leaves its popup open so that the next entry's
// option button can be found in it, and the chain's last entry closes it.
TEST_P(ClippedTextTest, EveryPageAndPopupShowsItsTextsWhole) {
  start(true);
  const QStringList cut = walk({
      {"home", click("btn_home")},
      {"keyboard", click("btn_kb_main")},
      {"key popup", click("btn_KBKey_A"), true},
      {"key popup media", click("opt_KeyPop_Media"), true},
      {"key popup lighting", click("opt_KeyPop_Light"), true},
      {"key popup functions", click("opt_KeyPop_Func"), true},
      {"key popup macros", click("opt_KeyPop_Macro")},
      {"colour popup", click("btn_KBLed_ColVal0")},
      {"profile list", click("btn_KBSet_SlotProfile")},
      {"special functions", click("btn_FnEn1")},
      {"sleep time", click("btn_KBSet_More")},
      {"mouse", click("btn_mouse_main")},
      {"mouse key popup", click("btn_MouseKeyFunc0"), true},
      {"mouse key popup list 1", click("opt_MouseFnList1"), true},
      {"mouse key popup list 2", click("opt_MouseFnList2"), true},
      {"mouse key popup list 3", click("opt_MouseFnList3"), true},
      {"mouse key popup list 4", click("opt_MouseFnList4"), true},
      {"mouse key popup list 5", click("opt_MouseFnList5"), true},
      {"mouse key popup macros", click("opt_MouseFnListMacro")},
      {"mouse lighting", click("btn_mouse_light")},
      {"mouse advanced", click("btn_mouse_adv")},
      {"mouse colour popup", click("btn_MouseAdv_Color0")},
      {"macro", click("btn_macro_main")},
      {"macro insert", click("btn_Macro_InsertKey")},
      {"settings", click("btn_setting"), true},
      {"settings more", click("opt_more"), true},
      {"settings about", click("opt_about")},
      {"version window", click("modal_popwnd_btn")},
      {"close window", [this] { window_->showCloseDialog(0, 1); }},
      {"message box", [this] { window_->showMessage("MessageTextNoDevice"); }},
      {"short message box", [this] { window_->showMessage("NoDevice"); }},
      {"keyboard message", [this] { defaultKeyboardMessageSink()(window_.get(), "NoDevice", text("NoDevice")); }},
      {"tray menu", [this] { window_->showTrayMenu(); }},
  });
  // Each cut text is printed on its own line.
  EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

TEST_P(ClippedTextTest, WithoutDevicesTheStatusCardShowsItsWaitWhole) {
  start(false);
  // Only the home page is walked, since the device pages have nothing to show without a session.
  const QStringList cut = walk({{"home, no device", click("btn_home")}});
  EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

// Two skins times five languages give ten instances; each index is paired with its language as
// Set.ini expects.
INSTANTIATE_TEST_SUITE_P(SkinsAndLanguages, ClippedTextTest,
                         testing::Values(Look{"res_default", "en", 1}, Look{"res_default", "de", 4},
                                         Look{"res_default", "fr", 2}, Look{"res_default", "jp", 12},
                                         Look{"res_default", "cn", 0}, Look{"res_black", "en", 1},
                                         Look{"res_black", "de", 4}, Look{"res_black", "fr", 2},
                                         Look{"res_black", "jp", 12}, Look{"res_black", "cn", 0}),
                         lookName);

}  // namespace
}  // namespace qel::ui
