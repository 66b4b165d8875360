#pragma once
// The keyboard page in the real main window, offscreen, against an in-process virtual
// keyboard: a copy of the program's resource tree in a temporary folder (the page writes
// its device folder), the real device link with no waits, and the user's side (file
// dialogs, colour picker, messages) answered by the test.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "app/device_session.h"
#include "messaging/messages.h"
#include "platform/ini_profile.h"
#include "sim/memory_backend.h"
#include "support/in_process_session.h"
#include "support/temp_dir.h"
#include "ui/keyboard/key_popup_window.h"
#include "ui/keyboard/keyboard_page.h"
#include "ui/shell/main_window.h"
#include "ui/shell/placeholder_page.h"
#include "ui/toolkit/animated_tab_layout.h"
#include "ui/toolkit/qt_message_hub.h"

namespace qel::ui::test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline constexpr int kDeadlineMs = 20000;
inline constexpr std::uint32_t kStampSeed = 4711;

class KeyboardPageTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(program() / "res");
    fs::copy(qel::test::sourceDir() / "res", program() / "res", fs::copy_options::recursive);
    // English texts, whatever the shipped default.
    ini::writeString(settingsFile(), "Set", "Language", "1");
    backend_ = std::make_shared<sim::MemoryBackend>();
    auto keyboard = backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb");
    keyboard.memory->setStatus(1, 0x50);
    memory_ = keyboard.memory;
    session_ = qel::test::inProcessSession(program(), backend_);
  }

  void TearDown() override {
    window_.reset();
    hub_.reset();
  }

  fs::path program() const { return dir_.path() / "program"; }
  fs::path settingsFile() const { return program() / "res" / "Set.ini"; }
  fs::path deviceFolder() const { return program() / "res" / "KeyboardDock" / "K87"; }
  fs::path config(const std::string& name) const { return deviceFolder() / "Config" / name; }
  fs::path feature() const { return config("DeviceFeature.ini"); }
  fs::path tempFile(const std::string& name) const { return dir_.path() / name; }

  // Creates and shows the window with the keyboard page in front, after its first run.
  void start() {
    create(session_.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page() && page()->session() && page()->loaded(); }, kDeadlineMs));
    // The navigation opens the page (at start the device list is in front).
    click("btn_kb_main");
    auto* tabs = window_->findChild<AnimatedTabLayout*>(QStringLiteral("tab_main"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tabs && !tabs->isAnimating() && page()->root()->isVisible(); }, kDeadlineMs));
    waitIdle();
    ASSERT_NE(memory_->stamp(0), 0) << "the first run wrote the keyboard";
  }

  // Creates and shows the window, with devices or without.
  void create(DeviceSession* devices) {
    MainWindowSetup setup;
    setup.programFolder = program();
    setup.settingsFile = settingsFile();
    setup.session = devices;
    setup.watchBus = false;
    setup.settleDelay = std::chrono::milliseconds(0);
    setup.watchSleep = [this](WakeHandler onWake) {
      wake_ = std::move(onWake);
      return std::make_unique<SleepWatch>();
    };
    setup.makePage = [this](shell::Page which, const DevicePageServices& services) -> std::unique_ptr<DevicePage> {
      if (which != shell::Page::Keyboard) {
        return std::make_unique<PlaceholderPage>(
            *services.window, QLatin1String(which == shell::Page::Mouse ? "mousekey.xml" : "tab_mac.xml"));
      }
      KeyboardPageOptions options;
      options.stampSeed = kStampSeed;
      options.chooseFile = [this](KeyboardFileDialog kind, QWidget*) -> std::optional<fs::path> {
        dialogs_.push_back(kind);
        if (answers_.empty()) return std::nullopt;
        auto answer = answers_.front();
        answers_.pop_front();
        return answer;
      };
      options.pickColour = [this](QWidget*, QRgb initial, int mode, MessageHub* hub, WindowId window) {
        pickedFrom_.push_back(initial & 0xFFFFFF);
        if (colourAnswer_) hub->post(window, {msg::kPopColorOk, mode, 0xFF000000 | *colourAnswer_, {}});
      };
      options.showMessage = [this](QWidget*, const QString& id, const QString& text) {
        messages_.push_back(id);
        messageTexts_.push_back(text);
      };
      options.confirm = [this](QWidget*, const QString& question) {
        questions_.push_back(question);
        return confirmAnswer_;
      };
      return std::make_unique<KeyboardPage>(services, options);
    };
    window_ = std::make_unique<CQelMainWnd>(*hub_, setup);
    QString error;
    ASSERT_TRUE(window_->create(&error)) << error.toStdString();
    window_->show();
    // The devices are found on the discovery worker after "windowinit".
    if (devices) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return window_->core().firstScanShown(); }, kDeadlineMs));
    }
  }

  KeyboardPage* page() const { return window_ ? dynamic_cast<KeyboardPage*>(window_->keyboardPage()) : nullptr; }
  keyboard::KeyboardSession& kb() const { return *page()->session(); }
  sim::DeviceMemory& memory() const { return *memory_; }

  // Every run asked for has ended and every message has been handled.
  void waitIdle() {
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return !kb().applyBusy() && !kb().hasPendingApply() &&
                 !hub_->waitForPending(1, std::chrono::milliseconds(0)) && !window_->core().keyboardBusy();
        },
        kDeadlineMs));
  }

  template <class Control = QWidget>
  Control* control(const QString& name) const {
    return window_->findChild<Control*>(name);
  }

  // Clicks a button of the main window (the page's controls live there).
  void click(const QString& name) {
    auto* button = control<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    ASSERT_TRUE(button->isVisible()) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Clicks a key of the picture and waits for its popup.
  KeyPopupWindow* openKey(const QString& key) {
    click(key);
    KeyPopupWindow* popup = page()->keyPopup();
    EXPECT_TRUE(popup && popup->isVisible());
    return popup;
  }

  // Runs a command of the page's extra menu ("Import", "Export", ...), as the user picks it.
  void menuCommand(const QString& command) {
    QAction* action = menuEntry(command);
    ASSERT_NE(action, nullptr) << command.toStdString();
    ASSERT_TRUE(action->isEnabled()) << command.toStdString();
    action->trigger();
    closeMenu();
    waitIdle();
  }

  // Opens the page's extra menu and returns one of its entries (the menu stays open).
  QAction* menuEntry(const QString& command) {
    click(QStringLiteral("btn_KBSet_More"));
    QMenu* menu = openMenu();
    return menu ? menu->findChild<QAction*>(command) : nullptr;
  }

  QMenu* openMenu() const {
    for (QMenu* each : window_->findChildren<QMenu*>(QStringLiteral("menu_KBSet_More"))) {
      if (each->isVisible()) return each;
    }
    return nullptr;
  }

  void closeMenu() {
    if (QMenu* menu = openMenu()) menu->close();
    QApplication::processEvents();
  }

  static void clickIn(QWidget& window, const QString& name) {
    auto* button = window.findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    ASSERT_TRUE(button->isVisible()) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // The 4-byte entry of the key table at a key index, on one layer of profile 0.
  Bytes keyEntry(int index, int layer = 0, int profile = 0) const {
    return memory().read(0x04, profile, static_cast<std::uint8_t>(layer), static_cast<std::uint16_t>(index * 4), 4);
  }

  static nlohmann::json readJson(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in, nullptr, false);
  }

  qel::test::TempDir dir_;
  std::shared_ptr<sim::MemoryBackend> backend_;
  WakeHandler wake_;  // what the machine's wake-up from suspend calls
  std::shared_ptr<sim::DeviceMemory> memory_;
  std::unique_ptr<DeviceSession> session_;
  std::unique_ptr<QtMessageHub> hub_ = std::make_unique<QtMessageHub>();
  std::unique_ptr<CQelMainWnd> window_;
  std::deque<std::optional<fs::path>> answers_;
  std::vector<KeyboardFileDialog> dialogs_;
  std::optional<QRgb> colourAnswer_;
  std::vector<QRgb> pickedFrom_;
  std::vector<QString> messages_;
  std::vector<QString> messageTexts_;
  std::vector<QString> questions_;
  bool confirmAnswer_ = true;
};

}  // namespace qel::ui::test
