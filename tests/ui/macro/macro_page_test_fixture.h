#pragma once
// The macro page inside the real main window, offscreen, in a program folder of its
// own (the skins and languages of the source tree, a copy of the macro files), with
// answers for the page's dialogs, the US layout for key names and a clock the test
// moves.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <filesystem>
#include <memory>
#include <vector>

#include "macro/macro_store.h"
#include "messaging/messages.h"
#include "platform/file_io.h"
#include "platform/keyboard_layout.h"
#include "support/temp_dir.h"
#include "ui/macro/macro_page.h"
#include "ui/shell/main_window.h"
#include "ui/shell/placeholder_page.h"
#include "ui/toolkit/qt_message_hub.h"

namespace qel::ui::test {

namespace fs = std::filesystem;
inline constexpr int kDeadlineMs = 10000;

// Answers the page's questions as the test says; remembers what was asked.
class FakeDialogs final : public MacroPageDialogs {
 public:
  struct Message {
    QString title;
    QString text;
    bool withCancel = false;
  };

  bool message(const QString& title, const QString& text, const QString&, const QString& cancel) override {
    messages.push_back({title, text, !cancel.isEmpty()});
    return answer;
  }
  QStringList openFiles(const QString& filter) override {
    lastFilter = filter;
    return toOpen;
  }
  QString saveFile(const QString& filter, const QString& suggested) override {
    lastFilter = filter;
    suggestedName = suggested;
    return toSave;
  }

  // How many messages carry text (compared in full).
  int count(const QString& text) const {
    int found = 0;
    for (const auto& m : messages) found += m.text == text ? 1 : 0;
    return found;
  }

  std::vector<Message> messages;
  bool answer = true;
  QStringList toOpen;
  QString toSave;
  QString lastFilter;
  QString suggestedName;
};

class MacroPageTest : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path source = qel::test::sourceDir() / "res";
    const fs::path res = program_.path() / "res";
    fs::create_directories(res / "MacroDock" / "MacroData");
    fs::create_directories(res / "MacroDock" / "MacroDataReset");
    for (const char* folder : {"res_default", "res_black", "Language", "Home"}) {
      fs::create_directory_symlink(source / folder, res / folder);
    }
    // English texts, whatever the shipped settings choose.
    auto settings = readFile(source / "Set.ini").value_or(std::string());
    if (const auto at = settings.find("\nLanguage="); at != std::string::npos) settings.replace(at, 11, "\nLanguage=1");
    ASSERT_TRUE(writeFileAtomically(res / "Set.ini", settings));
    fs::copy_file(source / "MacroDock" / "MacroDataReset" / "macroConfigReset.json",
                  res / "MacroDock" / "MacroDataReset" / "macroConfigReset.json");
    fs::copy_file(source / "MacroDock" / "MacroData" / "macroConfig.json", macroFile());
  }

  void TearDown() override {
    window_.reset();
    hub_.reset();
  }

  fs::path macroFile() const { return program_.path() / "res" / "MacroDock" / "MacroData" / "macroConfig.json"; }

  // The window, shown and settled, with the macro page opened by its navigation button.
  void start() {
    MainWindowSetup setup;
    setup.programFolder = program_.path();
    setup.settingsFile = program_.path() / "res" / "Set.ini";
    setup.watchBus = false;
    setup.settleDelay = std::chrono::milliseconds(0);
    setup.makePage = [this](shell::Page which, const DevicePageServices& services) -> std::unique_ptr<DevicePage> {
      if (which != shell::Page::Macro) {
        auto placeholder = std::make_unique<PlaceholderPage>(
            *services.window, QLatin1String(which == shell::Page::Keyboard ? "KBKey.xml" : "mousekey.xml"));
        if (which == shell::Page::Keyboard) keyboard_ = placeholder.get();
        return placeholder;
      }
      MacroPageOptions options;
      options.dialogs = dialogs_;
      options.keyboardLayout = KeyboardLayout::named("us");
      options.clock = [this] { return clock_; };
      auto page = std::make_unique<MacroPage>(services, options);
      page_ = page.get();
      return page;
    };
    window_ = std::make_unique<CQelMainWnd>(*hub_, setup);
    QString error;
    ASSERT_TRUE(window_->create(&error)) << error.toStdString();
    window_->show();
    // The window has settled: the keyboard page it opens at start heard its configuration.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard_ && keyboard_->deviceConfigCount() == 1; }, kDeadlineMs));
    QTest::mouseClick(control<QAbstractButton>("btn_macro_main"), Qt::LeftButton);
    ASSERT_TRUE(page_ && page_->loaded());
    ASSERT_EQ(window_->currentPage(), shell::Page::Macro);
  }

  template <class Control = QWidget>
  Control* control(const char* name) const {
    return window_->findChild<Control*>(QLatin1String(name));
  }

  void click(const char* name) {
    auto* button = control<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  QTreeWidget* tree() const { return control<QTreeWidget>("tre_Macro_GroupDisplay"); }
  QTreeWidget* events() const { return control<QTreeWidget>("list_Macro_KeyDisplay"); }
  macro::MacroStore& store() const { return *window_->macros(); }

  // Clicks a node of the tree: a group (macro -1) or a macro.
  void clickNode(int group, int macro = -1) {
    QTreeWidgetItem* node = tree()->topLevelItem(group);
    ASSERT_NE(node, nullptr);
    if (macro >= 0) node = node->child(macro);
    ASSERT_NE(node, nullptr);
    tree()->scrollToItem(node);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(node).center());
  }

  void clickEvent(int row) {
    QTreeWidgetItem* item = events()->topLevelItem(row);
    ASSERT_NE(item, nullptr);
    events()->scrollToItem(item);
    QTest::mouseClick(events()->viewport(), Qt::LeftButton, {}, events()->visualItemRect(item).center());
  }

  // The texts of a column of the event list, top to bottom.
  std::vector<std::string> eventColumn(int column) const {
    std::vector<std::string> texts;
    for (int i = 0; i < events()->topLevelItemCount(); ++i) {
      texts.push_back(events()->topLevelItem(i)->text(column).toStdString());
    }
    return texts;
  }

  // A key as the window system delivers it to the window: a native (xkb) key code,
  // which is the Linux input event code + 8. The window hands it to whoever holds
  // the keyboard.
  void sendKey(QWindow* target, QEvent::Type type, std::uint32_t evdev, bool autoRepeat = false) {
    ASSERT_NE(target, nullptr);
    QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, evdev + 8, 0, 0, QString(), autoRepeat);
    QApplication::sendEvent(target, &event);
  }
  void press(std::uint32_t evdev, bool autoRepeat = false) {
    sendKey(window_->windowHandle(), QEvent::KeyPress, evdev, autoRepeat);
  }
  void release(std::uint32_t evdev) { sendKey(window_->windowHandle(), QEvent::KeyRelease, evdev); }

  // Waits until the hub has delivered what was posted (the popups' and the recorder's messages).
  void settle() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub_->waitForPending(1, std::chrono::milliseconds(0)); }, kDeadlineMs));
    QApplication::processEvents();
  }

  QString text(const char* id) const { return QString::fromStdString(texts_.text(id)); }

  qel::test::TempDir program_;
  std::shared_ptr<FakeDialogs> dialogs_ = std::make_shared<FakeDialogs>();
  std::uint32_t clock_ = 1000;
  std::unique_ptr<QtMessageHub> hub_ = std::make_unique<QtMessageHub>();
  std::unique_ptr<CQelMainWnd> window_;
  MacroPage* page_ = nullptr;
  PlaceholderPage* keyboard_ = nullptr;
  LanguageTexts texts_ = LanguageTexts::load(qel::test::sourceDir(), 1);
};

}  // namespace qel::ui::test
