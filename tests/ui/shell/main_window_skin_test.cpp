// The skin switch in the main window with the program's own pages, offscreen, against
// an in-process keyboard and mouse: what the user sees after each switch (cards, keys,
// DPI levels, labels that fit, pages that are drawn), that switching back and forth
// leaves nothing behind, and that edits, the page in front, the profile and the
// language are still shown as they were.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextDocument>
#include <filesystem>
#include <map>
#include <memory>

#include "app/device_session.h"
#include "app/language_file.h"
#include "app/settings.h"
#include "app/shell_appearance.h"
#include "messaging/messages.h"
#include "platform/file_io.h"
#include "platform/ini_profile.h"
#include "sim/memory_backend.h"
#include "support/in_process_session.h"
#include "support/temp_dir.h"
#include "ui/keyboard/key_popup_window.h"
#include "ui/keyboard/keyboard_page.h"
#include "ui/mouse/mouse_page.h"
#include "ui/shell/main_window.h"
#include "ui/support/setting_test_support.h"
#include "ui/toolkit/animated_tab_layout.h"
#include "ui/toolkit/qt_message_hub.h"

namespace qel::ui {
namespace {

namespace fs = std::filesystem;

constexpr int kDeadlineMs = 20000;

class MainWindowSkinTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(program() / "res");
    fs::copy(test::sourceDir() / "res", program() / "res", fs::copy_options::recursive);
    ini::writeString(settingsFile(), "Set", "Language", "1");
    backend_ = std::make_shared<sim::MemoryBackend>();
    keyboardMemory_ = backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb").memory;
    keyboardMemory_->setStatus(1, 0x50);
    backend_->addDevice(sim::DeviceKind::Mouse, 0x3151, 0x5023, "QEL M7 Mouse", "mouse");
    session_ = test::inProcessSession(program(), backend_);
  }
  void TearDown() override {
    window_.reset();
    hub_.reset();
  }

  fs::path program() const { return dir_.path() / "program"; }
  fs::path settingsFile() const { return program() / "res" / "Set.ini"; }

  // The window with the program's own pages, after the keyboard page's first run.
  void start(bool devices = true) {
    MainWindowSetup setup;
    setup.programFolder = program();
    setup.settingsFile = settingsFile();
    setup.session = devices ? session_.get() : nullptr;
    setup.watchBus = false;
    setup.settleDelay = std::chrono::milliseconds(0);
    setup.makePage = [this](shell::Page which, const DevicePageServices& services) -> std::unique_ptr<DevicePage> {
      if (which == shell::Page::Keyboard) {
        KeyboardPageOptions options;
        options.stampSeed = 4711;
        options.showMessage = [this](QWidget*, const QString& id, const QString&) { messages_.push_back(id); };
        return std::make_unique<KeyboardPage>(services, options);
      }
      if (which == shell::Page::Mouse) return makeMousePage(services);
      return makeMacroPage(services);
    };
    window_ = std::make_unique<CQelMainWnd>(*hub_, setup);
    QString error;
    ASSERT_TRUE(window_->create(&error)) << error.toStdString();
    window_->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->core().firstScanShown(); }, kDeadlineMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return keyboard() && keyboard()->loaded() && (!devices || keyboard()->session()); }, kDeadlineMs));
    waitIdle();
  }

  KeyboardPage* keyboard() const { return dynamic_cast<KeyboardPage*>(window_->keyboardPage()); }
  MousePage* mouse() const { return dynamic_cast<MousePage*>(window_->mousePage()); }

  // Every run has ended, every message is handled and the controls the switch replaced are gone.
  void waitIdle() {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          const bool keyboardIdle = !keyboard() || !keyboard()->session() ||
                                    (!keyboard()->session()->applyBusy() && !keyboard()->session()->hasPendingApply());
          const bool mouseIdle = !mouse() || !mouse()->busy();
          return keyboardIdle && mouseIdle && !hub_->waitForPending(1, std::chrono::milliseconds(0)) &&
                 !window_->core().keyboardBusy() && !window_->core().pollsOut() && !window_->core().scansOut();
        },
        kDeadlineMs));
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void switchSkin() {
    window_->core().switchSkin();
    waitIdle();
  }

  template <class Control = QWidget>
  Control* control(const QString& name) const {
    return window_->findChild<Control*>(name);
  }

  // A real click on a button that shows, then the slide of any tabs it moved.
  void click(const QString& name) {
    auto* button = control<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, kDeadlineMs)) << name.toStdString();
    test::clickButton(button);
    waitForTabs();
  }
  void waitForTabs() {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const auto tabs = window_->findChildren<AnimatedTabLayout*>();
          return std::none_of(tabs.begin(), tabs.end(), [](const AnimatedTabLayout* t) { return t->isAnimating(); });
        },
        kDeadlineMs));
    waitIdle();
  }

  QString textOf(const char* name) const {
    if (auto* label = control<QLabel>(QLatin1String(name))) return label->text();
    if (auto* button = control<QAbstractButton>(QLatin1String(name))) return button->text();
    return QStringLiteral("<no control %1>").arg(QLatin1String(name));
  }

  // Texts of the visible controls of a class whose names begin so, by name (a name
  // shown twice is kept twice, marked "again").
  template <class Control>
  std::map<QString, QString> shownTexts(const QString& prefix, bool toolTips = false) const {
    std::map<QString, QString> shown;
    for (Control* each : window_->findChildren<Control*>()) {
      if (!each->objectName().startsWith(prefix) || !each->isVisible()) continue;
      QString name = each->objectName();
      while (shown.count(name)) name += QLatin1String(" again");
      shown[name] = toolTips ? each->toolTip() : each->text();
    }
    return shown;
  }
  QStringList cardNames() const {
    QStringList names;
    for (auto* label : window_->findChildren<QLabel*>(QStringLiteral("device_name"))) {
      if (label->isVisible()) names << label->text();
    }
    names.sort();
    return names;
  }

  // Visible labels whose text does not fit their room.
  QStringList cutLabels() const {
    QStringList cut;
    for (QLabel* label : window_->findChildren<QLabel*>()) {
      const QString text = label->text();
      if (!label->isVisible() || text.isEmpty() || label->objectName().startsWith(QLatin1String("qt_"))) continue;
      if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        continue;
      }
      const QRect room =
          label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
      const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
      const QRect need = label->fontMetrics().boundingRect(room, flags, text);
      if (need.width() > room.width() || need.height() > room.height()) {
        cut << QStringLiteral("%1 '%2' needs %3x%4 in %5x%6")
                   .arg(label->objectName(), text)
                   .arg(need.width())
                   .arg(need.height())
                   .arg(room.width())
                   .arg(room.height());
      }
    }
    return cut;
  }

  // The pixels of the page area as drawn: one colour means nothing was drawn there.
  int coloursInPageArea() const {
    auto* tabs = control<AnimatedTabLayout>(QStringLiteral("tab_main"));
    if (!tabs) return 0;
    const QRect area(tabs->mapTo(window_.get(), QPoint(0, 0)), tabs->size());
    const QImage image = window_->grab(area).toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 2; y += 2) {
      for (int x = 0; x < image.width() && colours.size() < 2; x += 2) colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
  }

  // What each page shows, page by page, as the user opens them.
  struct Shown {
    QStringList statusCard;
    QStringList cards;
    std::map<QString, QString> keyTips;
    QString keyboardName;
    std::map<QString, QString> dpiLevels;
    QString mouseName;
    bool operator==(const Shown&) const = default;
    friend void PrintTo(const Shown& shown, std::ostream* out) {
      const auto list = [out](const std::map<QString, QString>& texts) {
        for (const auto& [name, text] : texts) *out << "\n    " << name.toStdString() << ": " << text.toStdString();
      };
      *out << "\n  status card: " << shown.statusCard.join(QLatin1String(", ")).toStdString();
      *out << "\n  cards: " << shown.cards.join(QLatin1String(", ")).toStdString();
      *out << "\n  keyboard '" << shown.keyboardName.toStdString() << "', keys:";
      list(shown.keyTips);
      *out << "\n  mouse '" << shown.mouseName.toStdString() << "', DPI levels:";
      list(shown.dpiLevels);
    }
  };
  Shown visitPages() {
    Shown shown;
    const auto pageChecks = [&](const char* page) {
      EXPECT_TRUE(cutLabels().isEmpty()) << page << ": " << cutLabels().join(QLatin1String("; ")).toStdString();
      EXPECT_GT(coloursInPageArea(), 1) << page << " is blank";
    };
    click(QStringLiteral("btn_home"));
    for (const char* name : {"status_device", "status_link", "battery_Text"}) shown.statusCard << textOf(name);
    shown.cards = cardNames();
    pageChecks("home");
    click(QStringLiteral("btn_kb_main"));
    shown.keyTips = shownTexts<QPushButton>(QStringLiteral("btn_KBKey_"), true);
    shown.keyboardName = textOf("label_KBLed_DeviceName");
    pageChecks("keyboard");
    click(QStringLiteral("btn_mouse_main"));
    click(QStringLiteral("btn_mouse_adv"));
    shown.dpiLevels = shownTexts<QAbstractButton>(QStringLiteral("chk_MouseAdv_SelDPI"));
    shown.mouseName = textOf("lab_MouseName");
    pageChecks("mouse");
    click(QStringLiteral("btn_macro_main"));
    pageChecks("macro");
    return shown;
  }

  test::TempDir dir_;
  std::shared_ptr<sim::MemoryBackend> backend_;
  std::shared_ptr<sim::DeviceMemory> keyboardMemory_;
  std::unique_ptr<DeviceSession> session_;
  std::unique_ptr<QtMessageHub> hub_ = std::make_unique<QtMessageHub>();
  std::unique_ptr<CQelMainWnd> window_;
  std::vector<QString> messages_;
};

TEST_F(MainWindowSkinTest, EverySwitchShowsEveryPageAgainAndLeavesNothingBehind) {
  start();
  const Shown before = visitPages();
  // The catalogue's cards, the receiver's too though it is not plugged in.
  ASSERT_EQ(before.cards.join(QLatin1String(", ")).toStdString(), "QEL 2.4G Receiver, QEL K87 Keyboard, QEL M7 Mouse");
  ASSERT_GT(before.keyTips.size(), 80u);
  ASSERT_EQ(before.keyboardName, QStringLiteral("QEL K87 Keyboard"));
  ASSERT_GE(before.dpiLevels.size(), 2u);
  ASSERT_EQ(before.mouseName, QStringLiteral("QEL M7 Mouse"));

  ASSERT_EQ(before.statusCard.join(QLatin1String(", ")).toStdString(), "QEL K87 Keyboard, USB cable, 80%");

  // Widgets per skin after its first switch: later switches to it must not add any.
  std::map<std::string, std::pair<qsizetype, qsizetype>> widgetsBySkin;
  // Each switch starts from another page, which stays in front.
  const char* const inFront[] = {"btn_macro_main", "btn_home", "btn_mouse_main", "btn_kb_main"};
  auto* tabs = control<AnimatedTabLayout>(QStringLiteral("tab_main"));
  for (int round = 1; round <= 4; ++round) {
    const char* navigation = inFront[round - 1];
    SCOPED_TRACE(navigation);
    click(QLatin1String(navigation));
    const int tab = tabs->currentIndex();
    switchSkin();
    const std::string skin = AppSettings(settingsFile()).resPath();
    EXPECT_EQ(skin, round % 2 ? "res/res_black" : "res/res_default");
    tabs = control<AnimatedTabLayout>(QStringLiteral("tab_main"));
    EXPECT_EQ(tabs->currentIndex(), tab);
    EXPECT_TRUE(control<QAbstractButton>(QLatin1String(navigation))->isChecked());
    EXPECT_GT(coloursInPageArea(), 1);
    EXPECT_EQ(visitPages(), before);
    const std::pair counts{QApplication::allWidgets().size(), window_->findChildren<QObject*>().size()};
    if (const auto known = widgetsBySkin.find(skin); known != widgetsBySkin.end()) {
      EXPECT_EQ(counts, known->second) << "(all widgets, the window's objects) grew with " << skin;
    } else {
      widgetsBySkin.emplace(skin, counts);
    }
  }
}

// A key edited while the keyboard is gone is not on it: after each switch the key
// still shows its new function and the page still says the change is not written,
// in the language chosen before; the page in front, the selected device and the
// mouse's profile stay as they were.
TEST_F(MainWindowSkinTest, AnEditNotYetWrittenIsStillShownAsSuchAfterSwitches) {
  start();
  click(QStringLiteral("btn_mouse_main"));
  click(QStringLiteral("opt_MouseProfile1"));
  ASSERT_EQ(mouse()->currentProfile(), 1);
  click(QStringLiteral("btn_kb_main"));
  backend_->unplug("kb");
  click(QStringLiteral("btn_KBKey_A"));
  ASSERT_TRUE(keyboard()->keyPopup() && keyboard()->keyPopup()->isVisible());
  auto* b = keyboard()->keyPopup()->findChild<QAbstractButton*>(QStringLiteral("ItemValue0x05_B"));
  ASSERT_NE(b, nullptr);
  test::clickButton(b);
  waitIdle();
  ASSERT_TRUE(
      hub_->post(window_->windowId(), {msg::kChangeLanguage, 0, 0, std::make_shared<const std::string>("lan_de")}));
  waitIdle();

  // The keyboard page's band (the mouse page has one of its own).
  const auto band = [&](const char* name) {
    QWidget* root = keyboard()->root();
    return root ? root->findChild<QWidget*>(QLatin1String(name)) : nullptr;
  };
  const auto notice = [&] {
    auto* shown = band("device_notice");
    auto* text = qobject_cast<QLabel*>(band("device_notice_text"));
    return shown && shown->isVisible() && text ? text->text() : QString();
  };
  const QString unwritten = notice();
  ASSERT_TRUE(unwritten.startsWith(QLatin1String("Ihre letzten"))) << unwritten.toStdString();
  ASSERT_EQ(textOf("btn_KBKey_A"), QStringLiteral("B"));
  const QString device = textOf("status_device");
  ASSERT_EQ(device, QStringLiteral("QEL K87 Keyboard"));

  for (const char* skin : {"res/res_black", "res/res_default", "res/res_black"}) {
    SCOPED_TRACE(skin);
    // As the user does it: the control that asks for the switch is itself replaced.
    click(QStringLiteral("ChangeSkin"));
    ASSERT_EQ(AppSettings(settingsFile()).resPath(), skin);
    EXPECT_EQ(window_->currentPage(), shell::Page::Keyboard);
    auto* key = control<QPushButton>(QStringLiteral("btn_KBKey_A"));
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->isVisible());
    EXPECT_EQ(key->text(), QStringLiteral("B"));
    EXPECT_TRUE(key->property("remapped").toBool());
    EXPECT_EQ(notice(), unwritten);
    ASSERT_NE(band("device_notice_retry"), nullptr);
    EXPECT_TRUE(band("device_notice_retry")->isVisible());
    EXPECT_TRUE(control<QAbstractButton>(QStringLiteral("btn_kb_main"))->isChecked());
    EXPECT_EQ(textOf("btn_home"), QStringLiteral("Geräte"));
    EXPECT_EQ(textOf("status_device"), device);
    EXPECT_GT(coloursInPageArea(), 1);
    EXPECT_EQ(mouse()->currentProfile(), 1);
    EXPECT_TRUE(control<QAbstractButton>(QStringLiteral("opt_MouseProfile1"))->isChecked());
  }
  EXPECT_TRUE(messages_.empty());
}

// The status card is filled by polls; one the keyboard leaves unanswered after the
// switch must not blank it: the last reading stays, and the card says it is silent.
TEST_F(MainWindowSkinTest, TheNewStatusCardKeepsTheLastReadingOfASilentKeyboard) {
  start();
  ASSERT_EQ(textOf("battery_Text"), QStringLiteral("80%"));
  sim::Faults silent;
  silent.dropReplies = 1000;
  keyboardMemory_->setFaults(silent);
  click(QStringLiteral("ChangeSkin"));
  const LanguageTexts texts = LanguageTexts::load(program(), AppSettings(settingsFile()).language());
  EXPECT_EQ(textOf("status_link").toStdString(), texts.text("NotResponding"));
  EXPECT_EQ(textOf("status_device"), QStringLiteral("QEL K87 Keyboard"));
  EXPECT_EQ(textOf("battery_Text"), QStringLiteral("80%"));
  EXPECT_EQ(control<QProgressBar>(QStringLiteral("battery_progress"))->value(), 80);
  keyboardMemory_->setFaults({});
}

// Without devices the status card keeps its waiting texts, which must fit as well.
TEST_F(MainWindowSkinTest, WithoutDevicesTheSwitchedWindowShowsItsTextsWhole) {
  start(false);
  click(QStringLiteral("btn_home"));
  EXPECT_TRUE(cutLabels().isEmpty()) << cutLabels().join(QLatin1String("; ")).toStdString();
  for (const char* skin : {"res/res_black", "res/res_default"}) {
    SCOPED_TRACE(skin);
    switchSkin();
    ASSERT_EQ(AppSettings(settingsFile()).resPath(), skin);
    click(QStringLiteral("btn_home"));
    EXPECT_EQ(textOf("status_device"), QStringLiteral("No device"));
    EXPECT_TRUE(cutLabels().isEmpty()) << cutLabels().join(QLatin1String("; ")).toStdString();
    EXPECT_GT(coloursInPageArea(), 1);
  }
}

// A skin whose main layout is damaged: the window keeps its content and look, the
// settings keep the skin in use, and a message says why nothing changed.
TEST_F(MainWindowSkinTest, ASkinThatCannotBeLoadedLeavesTheWindowAsItWas) {
  ASSERT_TRUE(
      writeFileAtomically(program() / "res" / "res_black" / "MainWnd.ui", "<ui version=\"4.0\"><widget class="));
  start();
  click(QStringLiteral("btn_home"));
  const QStringList cards = cardNames();
  ASSERT_FALSE(cards.isEmpty());
  click(QStringLiteral("btn_kb_main"));
  auto* key = control<QPushButton>(QStringLiteral("btn_KBKey_A"));
  ASSERT_NE(key, nullptr);
  click(QStringLiteral("ChangeSkin"));
  EXPECT_EQ(AppSettings(settingsFile()).resPath(), "res/res_default");
  EXPECT_EQ(window_->core().resourceFolder(), "./res/res_default");
  EXPECT_EQ(control<QPushButton>(QStringLiteral("btn_KBKey_A")), key);
  EXPECT_TRUE(key->isVisible());
  EXPECT_GT(coloursInPageArea(), 1);
  const LanguageTexts texts = LanguageTexts::load(program(), AppSettings(settingsFile()).language());
  QStringList boxes;
  for (auto* box : window_->findChildren<QMessageBox*>()) {
    if (box->isVisible()) boxes << box->text();
  }
  EXPECT_EQ(boxes, QStringList{QString::fromStdString(texts.text(shell::kSkinFailedTextId))});
  click(QStringLiteral("btn_home"));
  EXPECT_EQ(cardNames(), cards);
}

}  // namespace
}  // namespace qel::ui
