// The main window with its real keyboard and mouse pages against qel-vdev processes on
// a bus of their own: after a bound macro is edited or deleted, an edit made while a
// slow full write runs, a write cut half-way by the device going away, and a replug,
// what the devices' memory dumps hold is what the pages show.
// The pages' own tests check each of these against in-process memory; a process of
// its own adds the bus transport, real socket removal and the watcher that notices it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/device_session.h"
#include "keyboard/keyboard_image.h"
#include "keyboard/keyboard_session.h"
#include "knowledge/device_stamps.h"
#include "knowledge/key_device_form.h"
#include "macro/macro_image.h"
#include "macro/macro_store.h"
#include "macro/macro_transfer.h"
#include "messaging/messages.h"
#include "mouse/mouse_button_encoding.h"
#include "mouse/mouse_session.h"
#include "platform/debug_log.h"
#include "platform/ini_profile.h"
#include "reliability/fault_rig.h"
#include "support/temp_dir.h"
#include "support/vdev_process.h"
#include "ui/keyboard/key_popup_window.h"
#include "ui/keyboard/keyboard_page.h"
#include "ui/mouse/mouse_button_popup.h"
#include "ui/mouse/mouse_page.h"
#include "ui/shell/main_window.h"
#include "ui/shell/placeholder_page.h"
#include "ui/support/setting_test_support.h"
#include "ui/toolkit/animated_tab_layout.h"
#include "ui/toolkit/qt_message_hub.h"

namespace qel::ui {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::json;

constexpr int kDeadlineMs = 30000;
// "A" sits at matrix position 6_3: key index 51; "B" at 5_5: 45.
constexpr int kKeyA = 51;

Bytes fromHex(const std::string& text) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// length bytes at address of a region of the dump (profile -1: a region of no
// profile); zeros where the device holds nothing, as its reads answer.
Bytes regionBytes(const Json& dump, int command, int profile, int bank, std::size_t address, std::size_t length) {
  for (const auto& region : dump["regions"]) {
    const int regionProfile = region.contains("profile") ? region["profile"].get<int>() : -1;
    if (region["command"] != command || region["bank"] != bank || regionProfile != profile) continue;
    Bytes data = fromHex(region["data"].get<std::string>());
    data.resize(std::max(data.size(), address + length), 0);
    return Bytes(data.begin() + static_cast<std::ptrdiff_t>(address),
                 data.begin() + static_cast<std::ptrdiff_t>(address + length));
  }
  return Bytes(length, 0);
}

Bytes asBytes(const KeyDeviceForm& form) { return Bytes(form.begin(), form.end()); }

// Stops the program's device traffic between two packets once a condition holds: the
// transport calls its wait after every report, on the thread that sends. A write held
// there is certainly under way while the test edits the page.
class TransportGate {
 public:
  // Holds the count-th wait (from now) for which held() is true, until open().
  void close(int count, std::function<bool()> held) {
    std::lock_guard lock(mutex_);
    closed_ = true;
    reached_ = false;
    left_ = count;
    held_ = std::move(held);
  }
  void open() {
    std::lock_guard lock(mutex_);
    closed_ = false;
    changed_.notify_all();
  }
  bool reached() {
    std::lock_guard lock(mutex_);
    return reached_;
  }
  device::TransportTiming timing() {
    device::TransportTiming timing = device::TransportTiming::none();
    // The program's own poll pause: a slow device's reply takes several attempts.
    timing.pollDelay = std::chrono::milliseconds(2);
    timing.wait = [this](std::chrono::milliseconds delay) {
      {
        std::unique_lock lock(mutex_);
        if (closed_ && held_ && held_() && --left_ <= 0) {
          reached_ = true;
          changed_.notify_all();
          changed_.wait(lock, [&] { return !closed_; });
        }
      }
      if (delay.count() > 0) std::this_thread::sleep_for(delay);
    };
    return timing;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;
  bool reached_ = false;
  int left_ = 0;
  std::function<bool()> held_;
};

// One qel-vdev process: a keyboard or a mouse on the bus.
class Vdev {
 public:
  Vdev(const fs::path& bus, const std::string& kind, const std::string& instance)
      : process_({"--bus", bus.string(), "--kind", kind, "--instance", instance}) {
    plugged_ = test::waitForSockets(bus, instance, 2);
  }
  bool plugged() const { return plugged_; }
  std::string ask(const std::string& line) { return process_.command(line).value_or("no answer"); }
  Json dump() { return Json::parse(ask("dump"), nullptr, false); }

 private:
  test::VdevProcess process_;
  bool plugged_ = false;
};

class DeviceDumpTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(program() / "res");
    fs::copy(test::sourceDir() / "res", program() / "res", fs::copy_options::recursive);
    ini::writeString(settingsFile(), "Set", "Language", "1");
    keyboard_ = std::make_unique<Vdev>(bus_.path(), "keyboard", "kb_dump");
    mouse_ = std::make_unique<Vdev>(bus_.path(), "mouse", "mouse_dump");
    ASSERT_TRUE(keyboard_->plugged() && mouse_->plugged());
    ASSERT_EQ(keyboard_->ask("status 1 80"), "ok");
    DeviceSessionOptions options;
    options.programFolder = program();
    options.busFolder = bus_.path().string();
    options.realDevices = false;
    options.timing = gate_.timing();
    session_ = std::make_unique<DeviceSession>(options);
  }
  void TearDown() override {
    window_.reset();
    hub_.reset();
  }

  fs::path program() const { return dir_.path() / "program"; }
  fs::path settingsFile() const { return program() / "res" / "Set.ini"; }

  // The window with both pages, following the bus as the program does; the keyboard
  // page in front after its first run.
  void start() {
    MainWindowSetup setup;
    setup.programFolder = program();
    setup.settingsFile = settingsFile();
    setup.session = session_.get();
    setup.watchBus = true;
    setup.settleDelay = std::chrono::milliseconds(0);
    setup.makePage = [this](shell::Page which, const DevicePageServices& services) -> std::unique_ptr<DevicePage> {
      if (which == shell::Page::Keyboard) {
        KeyboardPageOptions options;
        options.showMessage = [this](QWidget*, const QString& id, const QString&) { messages_.push_back(id); };
        options.confirm = [](QWidget*, const QString&) { return true; };
        auto page = std::make_unique<KeyboardPage>(services, options);
        keyboardPage_ = page.get();
        return page;
      }
      if (which == shell::Page::Mouse) {
        auto page = std::make_unique<MousePage>(services);
        mousePage_ = page.get();
        return page;
      }
      return std::make_unique<PlaceholderPage>(*services.window, QLatin1String("tab_mac.xml"));
    };
    window_ = std::make_unique<CQelMainWnd>(*hub_, setup);
    QString error;
    ASSERT_TRUE(window_->create(&error)) << error.toStdString();
    window_->show();
    // The devices are found on the discovery worker after the window is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->core().firstScanShown(); }, kDeadlineMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboardPage_->session() && keyboardPage_->loaded(); }, kDeadlineMs));
    showPage("btn_kb_main", "tab_main");
    waitKeyboardIdle();
  }

  // The navigation brings a page to the front; waits until its tabs stand still.
  void showPage(const char* navigation, const char* tabs) {
    click(navigation);
    auto* layout = control<AnimatedTabLayout>(tabs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return layout && !layout->isAnimating(); }, kDeadlineMs)) << tabs;
  }
  void showKeyboard() {
    showPage("btn_kb_main", "tab_main");
    waitKeyboardIdle();
  }
  void showMouse() {
    showPage("btn_mouse_main", "tab_main");
    ASSERT_TRUE(QTest::qWaitFor([&] { return mousePage_->session() != nullptr; }, kDeadlineMs));
    waitMouseIdle();
  }

  bool hubIdle() const { return !hub_->waitForPending(1, std::chrono::milliseconds(0)); }
  keyboard::KeyboardSession& kb() const { return *keyboardPage_->session(); }
  mouse::MouseSession& mouse() const { return *mousePage_->session(); }

  // Every keyboard run asked for has ended and every message has been handled.
  void waitKeyboardIdle() {
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !kb().applyBusy() && !kb().hasPendingApply() && hubIdle() && !window_->core().keyboardBusy(); },
        kDeadlineMs));
  }
  void waitMouseIdle() {
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mousePage_->busy() && hubIdle(); }, kDeadlineMs));
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mousePage_->busy() && hubIdle(); }, kDeadlineMs));
  }

  template <class Control = QWidget>
  Control* control(const QString& name) const {
    return window_->findChild<Control*>(name);
  }
  template <class Control = QWidget>
  Control* control(const char* name) const {
    return control<Control>(QLatin1String(name));
  }
  template <class Control = QWidget>
  Control* waitFor(const char* name) const {
    Control* found = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          found = control<Control>(name);
          return found && found->isVisible() && found->window()->isVisible();
        },
        kDeadlineMs))
        << name;
    return found;
  }
  void click(const char* name) {
    auto* button = waitFor<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name;
    test::clickButton(button);
  }
  static void clickIn(QWidget& window, const QString& name) {
    auto* button = window.findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    ASSERT_TRUE(button->isVisible()) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Binds a keyboard key to the first macro of the first group through its popup.
  void bindKeyToMacro(const char* key) {
    click(key);
    KeyPopupWindow* popup = keyboardPage_->keyPopup();
    ASSERT_TRUE(popup && popup->isVisible());
    clickIn(*popup, QStringLiteral("opt_KeyPop_Macro"));
    auto* list = popup->findChild<QListWidget*>(QLatin1String(KeyPopupWindow::kMacroList));
    ASSERT_TRUE(list && list->count() >= 2);  // the group's row, then its macros
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    waitKeyboardIdle();
  }
  // Gives a key a function of the popup's tab.
  void remapKey(const char* key, const char* tab, const char* item) {
    click(key);
    KeyPopupWindow* popup = keyboardPage_->keyPopup();
    ASSERT_TRUE(popup && popup->isVisible());
    clickIn(*popup, QLatin1String(tab));
    clickIn(*popup, QLatin1String(item));
  }
  // Binds a mouse button to the first macro of the first group through its popup.
  void bindButtonToMacro(int button) {
    const int runs = mousePage_->finishedRuns();
    click(("btn_MouseKey_Click" + std::to_string(button)).c_str());
    auto* popup = waitFor<MouseButtonPopup>("PopMouseKeyWnd");
    ASSERT_NE(popup, nullptr);
    click("opt_MouseFnListMacro");
    auto* tree = waitFor<QTreeWidget>("tre_MouseFnMacro");
    ASSERT_TRUE(tree && tree->topLevelItemCount() > 0 && tree->topLevelItem(0)->childCount() > 0);
    QTreeWidgetItem* item = tree->topLevelItem(0)->child(0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    ASSERT_TRUE(popup->pending() && popup->pending()->value >= mouse::kFirstMacroValue);
    click("popok");
    ASSERT_TRUE(QTest::qWaitFor([&] { return mousePage_->finishedRuns() > runs; }, kDeadlineMs));
    waitMouseIdle();
  }

  // What the macro page does when the user changes the first macro: a shorter event list, stored.
  macro::MacroData editFirstMacro(std::uint8_t code) {
    macro::MacroStore& macros = *window_->macros();
    macros.workingCopy() = macros.groups().at(0).macros.at(0);
    macro::MacroData& data = macros.workingCopy().data;
    data.clear();
    data.macRpt = 1;
    data.num = 2;
    data.setEvent(0, {macro::status::kPress, code, {}, 30});
    data.setEvent(1, {macro::status::kRelease, code, {}, 30});
    EXPECT_TRUE(macros.storeWorkingCopy(0, 0));
    return data;
  }

  // The key's entry in the keyboard's dump against what its button on the page shows.
  void expectKeyAsShown(const Json& dump, const char* key, int index) {
    const auto& record = kb().model().current().keys.at(key);
    const Bytes entry = regionBytes(dump, 0x04, 0, 0, static_cast<std::size_t>(index) * 4, 4);
    const QString shown = control<QPushButton>(key)->toolTip();
    if (record.normalCode >= 700) {
      const macro::MacroStore& macros = *window_->macros();
      const auto* played = macros.macro(record.normalMacro.groupId, record.normalMacro.macroId);
      const std::string text = macro::macroKeyText(macros, record.normalMacro.groupId, record.normalMacro.macroId);
      EXPECT_TRUE(shown.contains(QString::fromStdString(text))) << shown.toStdString() << " / " << text;
      if (played) {
        EXPECT_EQ(entry, asBytes(macro::macroKeyFunction(played->data, record.normalMacro.memoryId))) << key;
        const auto image = macro::deviceImageBytes(played->data);
        ASSERT_TRUE(image);
        EXPECT_EQ(regionBytes(dump, 0x08, 0, record.normalMacro.memoryId, 0, image->size()), *image) << key;
      } else {
        // A key whose macro is gone plays no macro: it is itself again.
        EXPECT_EQ(text, macro::kMacroNullText);
        EXPECT_EQ(entry, asBytes(*keyDeviceForm(static_cast<KeyCode>(record.defaultCode), 0))) << key;
      }
    } else {
      const auto form = keyDeviceForm(static_cast<KeyCode>(record.normalCode), 0);
      ASSERT_TRUE(form) << key;
      EXPECT_EQ(entry, asBytes(*form)) << key << " shows " << shown.toStdString();
    }
  }

  // What the page's notice band says: empty while it is hidden.
  static QString notice(QWidget* root) {
    auto* band = root ? root->findChild<QWidget*>(QStringLiteral("device_notice")) : nullptr;
    if (!band || band->isHidden()) return {};
    auto* text = band->findChild<QLabel*>(QStringLiteral("device_notice_text"));
    return text ? text->text() : QString();
  }
  // The keyboard's memory cleared, as a keyboard that lost power in its sleep wakes.
  void keyboardForgets() {
    ASSERT_EQ(keyboard_->ask("forget-on-sleep on"), "ok");
    ASSERT_EQ(keyboard_->ask("sleep"), "ok");
    ASSERT_EQ(keyboard_->ask("wake"), "ok");
  }
  std::uint16_t keyboardFileStamp() const { return readStamps(program() / "res/KeyboardDock/K87")[0]; }
  // The keyboard holds the stamp of the program's last write: it took all of it.
  bool keyboardHoldsLastWrite() {
    const Json dump = keyboard_->dump();
    return dump.is_object() && dump["stamps"][0].get<int>() == keyboardFileStamp();
  }

  // Every key of the current profile with a fixed function, on both layers, as the page's model holds it.
  void expectKeyTableAsShown(const Json& dump) {
    std::map<int, KeyDeviceForm> expected;  // by key-table index: of two keys on one slot, the later name
    for (const auto& [name, record] : kb().model().current().keys) {
      for (const bool fn : {false, true}) {
        const auto address = keyboard::entryAddress(name, record, fn);
        const int code = fn ? record.fnCode : record.normalCode;
        if (!address || address->kind != keyboard::EntryAddress::Kind::Key) continue;
        if (keyDeviceFormKind(static_cast<KeyCode>(code)) != KeyDeviceFormKind::Fixed) continue;
        if (const auto form = fixedKeyDeviceForm(static_cast<KeyCode>(code))) expected[address->index] = *form;
      }
    }
    ASSERT_GT(expected.size(), 100u);
    for (const auto& [index, form] : expected) {
      const int layer = index / keyboard::kLayerEntries;
      const auto address = static_cast<std::size_t>(index % keyboard::kLayerEntries) * 4;
      EXPECT_EQ(regionBytes(dump, 0x04, 0, layer, address, 4), asBytes(form)) << "key-table entry " << index;
    }
  }

  // Every button of profile 0 with a plain function, as the mouse page's model holds it.
  void expectButtonTableAsShown(const Json& dump) {
    int compared = 0;
    for (int button = 0; button < mouse::kButtonCount; ++button) {
      const auto& table = mouse().model().bindings[0];
      const auto found = table.find("btn_MouseKey_Click" + std::to_string(button));
      if (found == table.end() || found->second.value >= 100) continue;
      const auto function = mouse::encodeButtonValue(found->second.value);
      const Bytes expected =
          function ? Bytes{function->functionClass, function->code, function->parameter, 0} : Bytes(4, 0);
      EXPECT_EQ(regionBytes(dump, 0x04, 0, 0, static_cast<std::size_t>(button) * 4, 4), expected)
          << "button " << button << " value " << found->second.value;
      ++compared;
    }
    EXPECT_GE(compared, 5);
  }

  // A mouse button's entry and macro image in the mouse's dump against its function text on the page.
  void expectButtonAsShown(const Json& dump, int button) {
    const std::string name = "btn_MouseKey_Click" + std::to_string(button);
    const auto& binding = mouse().model().bindings[0].at(name);
    const Bytes entry = regionBytes(dump, 0x04, 0, 0, static_cast<std::size_t>(button) * 4, 4);
    const QString shown = control<QAbstractButton>("btn_MouseKeyFunc" + QString::number(button))->text();
    ASSERT_GE(binding.value, mouse::kFirstMacroValue);
    const macro::MacroStore& macros = *window_->macros();
    const std::string text = macro::macroKeyText(macros, binding.macroGroupId, binding.macroId);
    EXPECT_TRUE(shown.contains(QString::fromStdString(text))) << shown.toStdString() << " / " << text;
    const auto* played = macros.macro(binding.macroGroupId, binding.macroId);
    if (!played) {
      EXPECT_EQ(entry, Bytes(4, 0)) << "a button whose macro is gone has no function";
      return;
    }
    const auto slot = static_cast<std::uint8_t>(button);
    EXPECT_EQ(entry, asBytes(macro::macroKeyFunction(played->data, slot)));
    const auto image = macro::deviceImageBytes(played->data);
    ASSERT_TRUE(image);
    EXPECT_EQ(regionBytes(dump, 0x08, 0, slot, 0, image->size()), *image) << dump.dump();
  }

  test::TempDir dir_;
  test::TempDir bus_;
  TransportGate gate_;
  std::unique_ptr<Vdev> keyboard_;
  std::unique_ptr<Vdev> mouse_;
  std::unique_ptr<DeviceSession> session_;
  std::unique_ptr<QtMessageHub> hub_ = std::make_unique<QtMessageHub>();
  std::unique_ptr<CQelMainWnd> window_;
  KeyboardPage* keyboardPage_ = nullptr;
  MousePage* mousePage_ = nullptr;
  std::vector<QString> messages_;
};

TEST_F(DeviceDumpTest, AnEditedBoundMacroIsOnTheKeyboardWhenItsPageIsBackAndADeletedOneLeavesNoFunction) {
  DebugCapture quiet;
  start();
  bindKeyToMacro("btn_KBKey_A");
  const auto& record = kb().model().current().keys.at("btn_KBKey_A");
  ASSERT_GE(record.normalCode, 700);
  const auto slot = static_cast<int>(record.normalMacro.memoryId);

  const macro::MacroData edited = editFirstMacro(0x1D);
  const auto image = macro::deviceImageBytes(edited);
  ASSERT_TRUE(image);
  showMouse();
  showKeyboard();
  Json dump = keyboard_->dump();
  EXPECT_EQ(regionBytes(dump, 0x08, 0, slot, 0, image->size()), *image) << dump.dump();
  expectKeyAsShown(dump, "btn_KBKey_A", kKeyA);

  // Deleted on the macro page: the key plays nothing, on the keyboard and on the page.
  ASSERT_TRUE(window_->macros()->removeMacro(0, 0));
  showMouse();
  showKeyboard();
  dump = keyboard_->dump();
  expectKeyAsShown(dump, "btn_KBKey_A", kKeyA);
}

TEST_F(DeviceDumpTest, AnEditedBoundMacroIsOnTheMouseWhenItsPageIsBackAndADeletedOneLeavesNoFunction) {
  DebugCapture quiet;
  start();
  showMouse();
  bindButtonToMacro(4);
  expectButtonAsShown(mouse_->dump(), 4);

  editFirstMacro(0x1D);
  showKeyboard();
  showMouse();
  expectButtonAsShown(mouse_->dump(), 4);

  ASSERT_TRUE(window_->macros()->removeMacro(0, 0));
  showKeyboard();
  showMouse();
  expectButtonAsShown(mouse_->dump(), 4);
}

// The keyboard answers slowly and forgot its memory: the check after a wake-up from
// suspend writes it whole. A key remapped while that write runs is on the keyboard
// when it ends, as the page shows it.
TEST_F(DeviceDumpTest, AnEditMadeWhileASlowFullWriteRunsIsOnTheKeyboardAfterIt) {
  DebugCapture quiet;
  ASSERT_EQ(mouse_->ask("unplug"), "ok");  // the keyboard's traffic only
  start();
  ASSERT_EQ(keyboard_->ask("slow 3"), "ok");
  // Past the stamp check, inside the full write's key table; closed before the
  // wake-up, which alone may start the check.
  gate_.close(60, [this] { return keyboardPage_->session()->applyBusy(); });
  keyboardForgets();
  window_->core().resumed();
  // The UI thread starts the write: it goes on handling messages meanwhile.
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate_.reached(); }, kDeadlineMs));
  ASSERT_TRUE(kb().applyBusy());

  remapKey("btn_KBKey_A", "opt_KeyPop_Media", "ItemValue0x12F_Mute");
  QApplication::processEvents();
  gate_.open();
  waitKeyboardIdle();

  const Json dump = keyboard_->dump();
  expectKeyTableAsShown(dump);
  ASSERT_EQ(kb().model().current().keys.at("btn_KBKey_A").normalCode, 0x12F);
  EXPECT_TRUE(control<QPushButton>(QStringLiteral("btn_KBKey_A"))->toolTip().contains(QLatin1String("Mute")));
  expectKeyAsShown(dump, "btn_KBKey_A", kKeyA);
  EXPECT_EQ(dump["stamps"][0].get<int>(), readStamps(program() / "res/KeyboardDock/K87")[0])
      << "the keyboard holds the last write's stamp";
}

// The keyboard goes away part way through a full write and comes back: the page says
// it is absent meanwhile, and the check at its return writes the whole configuration
// the page shows (the cut write left it without the program's stamp).
TEST_F(DeviceDumpTest, AFullWriteCutHalfWayIsMadeWholeWhenTheKeyboardReturns) {
  DebugCapture quiet;
  start();
  remapKey("btn_KBKey_A", "opt_KeyPop_Media", "ItemValue0x12F_Mute");
  waitKeyboardIdle();
  const Json whole = reliability::configuration(keyboard_->dump());
  expectKeyTableAsShown(keyboard_->dump());

  // A full write here is some 110 packets: cut in its stamp check, in its key table, near its end.
  for (const int taken : {3, 50, 100}) {
    SCOPED_TRACE("unplugged after packet " + std::to_string(taken));
    // The wake-up alone may start the check: the cut is set first.
    ASSERT_EQ(keyboard_->ask("unplug-after " + std::to_string(taken)), "ok");
    keyboardForgets();
    window_->core().resumed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notice(keyboardPage_->root()).isEmpty(); }, kDeadlineMs));
    waitKeyboardIdle();
    const Json cut = keyboard_->dump();
    ASSERT_NE(reliability::configuration(cut), whole) << "the write was cut before its end";
    EXPECT_NE(cut["stamps"][0].get<int>(), keyboardFileStamp());

    ASSERT_EQ(keyboard_->ask("unplug"), "ok");  // if the cut did not already
    ASSERT_EQ(keyboard_->ask("plug"), "ok");
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboardHoldsLastWrite(); }, kDeadlineMs));
    waitKeyboardIdle();
    EXPECT_EQ(notice(keyboardPage_->root()), QString());
    const Json dump = keyboard_->dump();
    EXPECT_EQ(reliability::configuration(dump), whole);
    expectKeyTableAsShown(dump);
    expectKeyAsShown(dump, "btn_KBKey_A", kKeyA);
  }
}

// Both devices are unplugged and plugged in again while the window runs: edits made
// after their return reach them, the mouse's options from the settings window too.
TEST_F(DeviceDumpTest, EditsAfterAReplugReachTheKeyboardAndTheMouse) {
  DebugCapture quiet;
  start();
  showMouse();
  showKeyboard();
  for (Vdev* device : {keyboard_.get(), mouse_.get()}) {
    ASSERT_EQ(device->ask("unplug"), "ok");
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !notice(keyboardPage_->root()).isEmpty(); }, kDeadlineMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !notice(mousePage_->root()).isEmpty(); }, kDeadlineMs));
  for (Vdev* device : {keyboard_.get(), mouse_.get()}) {
    ASSERT_EQ(device->ask("plug"), "ok");
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return notice(keyboardPage_->root()).isEmpty(); }, kDeadlineMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return notice(mousePage_->root()).isEmpty(); }, kDeadlineMs));
  waitKeyboardIdle();

  remapKey("btn_KBKey_A", "opt_KeyPop_Media", "ItemValue0x12F_Mute");
  waitKeyboardIdle();
  EXPECT_TRUE(control<QPushButton>(QStringLiteral("btn_KBKey_A"))->toolTip().contains(QLatin1String("Mute")));
  expectKeyAsShown(keyboard_->dump(), "btn_KBKey_A", kKeyA);

  showMouse();
  const int runs = mousePage_->finishedRuns();
  click("btn_MouseKey_Click4");
  ASSERT_NE(waitFor<MouseButtonPopup>("PopMouseKeyWnd"), nullptr);
  click("opt_MouseFnList2");
  click("ItemMouse_37");
  click("popok");
  ASSERT_TRUE(QTest::qWaitFor([&] { return mousePage_->finishedRuns() > runs; }, kDeadlineMs));
  waitMouseIdle();
  const auto& binding = mouse().model().bindings[0].at("btn_MouseKey_Click4");
  const auto function = mouse::encodeButtonValue(binding.value);
  ASSERT_TRUE(function);
  EXPECT_TRUE(control<QAbstractButton>("btn_MouseKeyFunc4")->text().contains(QLatin1String("Play/Pause")));
  EXPECT_EQ(regionBytes(mouse_->dump(), 0x04, 0, 0, 16, 4),
            (Bytes{function->functionClass, function->code, function->parameter, 0}));

  // The settings window's sleep time, as it tells the main window.
  const int before = mousePage_->finishedRuns();
  ASSERT_TRUE(hub_->post(window_->windowId(), {msg::kMouseSleepTime, 5, 0, {}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return mousePage_->finishedRuns() > before; }, kDeadlineMs));
  waitMouseIdle();
  EXPECT_EQ(mouse().model().pageSettings.sleepTime, 5);
  EXPECT_EQ(regionBytes(mouse_->dump(), 0x02, -1, 3, 0, 2), (Bytes{0x2C, 0x01}));  // 300 s
}

// The mouse forgets everything again while a full write is held half-way, and the
// window hears that it is back: the check it asks for waits for the write's end and
// writes what the first half lost, rather than being dropped because a write runs.
TEST_F(DeviceDumpTest, AMouseThatForgetsDuringAWriteIsWrittenWholeAfterIt) {
  DebugCapture quiet;
  start();
  showMouse();
  ASSERT_EQ(mouse_->ask("forget-on-sleep on"), "ok");
  gate_.close(20, [this] { return mousePage_->busy(); });
  ASSERT_EQ(mouse_->ask("sleep"), "ok");
  ASSERT_EQ(mouse_->ask("wake"), "ok");
  window_->core().resumed();
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate_.reached(); }, kDeadlineMs));

  ASSERT_EQ(mouse_->ask("sleep"), "ok");
  ASSERT_EQ(mouse_->ask("wake"), "ok");
  window_->core().resumed();
  QApplication::processEvents();
  gate_.open();
  waitMouseIdle();

  const Json dump = mouse_->dump();
  expectButtonTableAsShown(dump);
  EXPECT_EQ(dump["stamps"][0].get<int>(), readStamps(program() / "res/MouseDock/M7")[0]);
}

// The same for the mouse: a button chosen while the whole profile is written, slowly,
// after the mouse forgot it.
TEST_F(DeviceDumpTest, AnEditMadeWhileASlowFullWriteRunsIsOnTheMouseAfterIt) {
  DebugCapture quiet;
  start();
  showMouse();
  ASSERT_EQ(mouse_->ask("slow 3"), "ok");
  gate_.close(20, [this] { return mousePage_->busy(); });
  ASSERT_EQ(mouse_->ask("forget-on-sleep on"), "ok");
  ASSERT_EQ(mouse_->ask("sleep"), "ok");
  ASSERT_EQ(mouse_->ask("wake"), "ok");
  window_->core().resumed();
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate_.reached(); }, kDeadlineMs));
  ASSERT_TRUE(mousePage_->busy());

  click("btn_MouseKey_Click4");
  ASSERT_NE(waitFor<MouseButtonPopup>("PopMouseKeyWnd"), nullptr);
  click("opt_MouseFnList2");
  click("ItemMouse_37");
  click("popok");
  QApplication::processEvents();
  gate_.open();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return mouse().model().bindings[0].at("btn_MouseKey_Click4").value == 37; }, kDeadlineMs));
  waitMouseIdle();

  const Json dump = mouse_->dump();
  EXPECT_TRUE(control<QAbstractButton>("btn_MouseKeyFunc4")->text().contains(QLatin1String("Play/Pause")));
  expectButtonTableAsShown(dump);
  EXPECT_EQ(regionBytes(dump, 0x04, 0, 0, 16, 4), (Bytes{4, 0xCD, 0, 0}));
  EXPECT_EQ(dump["stamps"][0].get<int>(), readStamps(program() / "res/MouseDock/M7")[0])
      << "the mouse holds the last write's stamp";
}

// The same for the mouse, with a button chosen on the page before.
TEST_F(DeviceDumpTest, AFullWriteCutHalfWayIsMadeWholeWhenTheMouseReturns) {
  DebugCapture quiet;
  start();
  showMouse();
  const int runs = mousePage_->finishedRuns();
  click("btn_MouseKey_Click4");
  ASSERT_NE(waitFor<MouseButtonPopup>("PopMouseKeyWnd"), nullptr);
  click("opt_MouseFnList2");
  click("ItemMouse_37");
  click("popok");
  ASSERT_TRUE(QTest::qWaitFor([&] { return mousePage_->finishedRuns() > runs; }, kDeadlineMs));
  waitMouseIdle();
  const Json whole = reliability::configuration(mouse_->dump());
  const auto fileStamp = [&] { return readStamps(program() / "res/MouseDock/M7")[0]; };

  for (const int taken : {3, 15, 30}) {
    SCOPED_TRACE("unplugged after packet " + std::to_string(taken));
    ASSERT_EQ(mouse_->ask("unplug-after " + std::to_string(taken)), "ok");
    ASSERT_EQ(mouse_->ask("forget-on-sleep on"), "ok");
    ASSERT_EQ(mouse_->ask("sleep"), "ok");
    ASSERT_EQ(mouse_->ask("wake"), "ok");
    window_->core().resumed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notice(mousePage_->root()).isEmpty(); }, kDeadlineMs));
    waitMouseIdle();
    const Json cut = mouse_->dump();
    ASSERT_NE(reliability::configuration(cut), whole) << "the write was cut before its end";

    ASSERT_EQ(mouse_->ask("unplug"), "ok");
    ASSERT_EQ(mouse_->ask("plug"), "ok");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const Json dump = mouse_->dump();
          return dump.is_object() && dump["stamps"][0].get<int>() == fileStamp();
        },
        kDeadlineMs));
    waitMouseIdle();
    EXPECT_EQ(notice(mousePage_->root()), QString());
    const Json dump = mouse_->dump();
    EXPECT_EQ(reliability::configuration(dump), whole);
    expectButtonTableAsShown(dump);
  }
}

}  // namespace
}  // namespace qel::ui
