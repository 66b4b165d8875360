// What the main window tells the keyboard page about the keyboard, and the runs that
// follow: the connection state's single write, a poll stop's check, lighting and a
// profile the keyboard changed by itself, the sleep time, and the busy indicator.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "device/command_record.h"
#include "keyboard_page_fixture.h"
#include "ui/toolkit/busy_indicator.h"

namespace qel::ui::test {
namespace {

class KeyboardRunsTest : public KeyboardPageTest {
 protected:
  // Packets the keyboard got that write something (read requests have bit 7 set).
  std::size_t writes() const {
    std::size_t count = 0;
    for (const auto& packet : memory().packetLog()) {
      if ((std::stoi(packet.substr(4, 2), nullptr, 16) & 0x80) == 0) ++count;
    }
    return count;
  }

  // Changes the keyboard behind the page's back, as its own keys would.
  void keyboardDoes(const std::function<void(device::CommandRecord&)>& fill) {
    auto& link = session_->link();
    auto& record = link.commandRecord(device::DeviceKind::Keyboard);
    record.clear();
    fill(record);
    ASSERT_TRUE(link.DeviceWrite(device::DeviceKind::Keyboard));
  }

  // What the notice band over the page shows: empty while it is hidden.
  QString notice() const {
    auto* band = control<QWidget>(QStringLiteral("device_notice"));
    if (!band || !band->isVisible()) return {};
    return control<QLabel>(QStringLiteral("device_notice_text"))->text();
  }
  bool retryShown() const {
    auto* retry = control<QPushButton>(QStringLiteral("device_notice_retry"));
    return retry && retry->isVisible();
  }
  void editKeyA(const char* item) {
    KeyPopupWindow* popup = openKey(QStringLiteral("btn_KBKey_A"));
    ASSERT_NE(popup, nullptr);
    clickIn(*popup, QLatin1String(item));
    waitIdle();
  }
  // What the window does for a notification: the change, then the settle.
  void deviceChange(shell::DeviceChange change, const std::string& path) {
    window_->core().deviceChanged(change, path);
    // The scan runs on the discovery worker; the window settles after its result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->core().scansOut(); }, kDeadlineMs));
    waitIdle();
  }
};

TEST_F(KeyboardRunsTest, AWriteThatDoesNotReachTheKeyboardIsShownWithRetry) {
  start();
  EXPECT_EQ(notice(), QString());
  // Gone before the notification arrives: the write finds no keyboard.
  const std::string path = session_->entries()[0].devicePath;
  backend_->unplug("kb");
  editKeyA("ItemValue0x05_B");
  EXPECT_EQ(notice(),
            QStringLiteral("Your last changes could not be written to the device and are not on it yet. Reason: the "
                           "device could not be reached"));
  EXPECT_TRUE(retryShown());

  // Trying again while it still does not answer changes nothing.
  QTest::mouseClick(control<QPushButton>(QStringLiteral("device_notice_retry")), Qt::LeftButton);
  waitIdle();
  EXPECT_TRUE(retryShown());

  // The notification, then the keyboard is plugged in again: the check at the return
  // writes what it lacks.
  deviceChange(shell::DeviceChange::Removal, path);
  auto returned = backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb");
  deviceChange(shell::DeviceChange::Arrival, returned.input.path);
  EXPECT_NE(returned.memory->stamp(0), 0);
  EXPECT_EQ(notice(), QString());
}

TEST_F(KeyboardRunsTest, AnAbsentKeyboardsPageSaysSoAndItsEditsAreWrittenWhenItReturns) {
  start();
  const std::string path = session_->entries()[0].devicePath;
  backend_->unplug("kb");
  deviceChange(shell::DeviceChange::Removal, path);
  const QString absent = QStringLiteral(
      "This device is not connected. Your changes are kept and will be written to it when it is connected again.");
  EXPECT_EQ(notice(), absent);
  EXPECT_FALSE(retryShown());
  EXPECT_TRUE(control<QWidget>(QStringLiteral("btn_KBKey_A"))->isEnabled()) << "edits stay possible";

  // An edit meanwhile waits for the keyboard.
  KeyPopupWindow* popup = openKey(QStringLiteral("btn_KBKey_A"));
  ASSERT_NE(popup, nullptr);
  clickIn(*popup, QStringLiteral("ItemValue0x05_B"));
  QApplication::processEvents();
  EXPECT_EQ(notice(), absent);

  // It comes back having forgotten everything: the check at the return writes it all.
  auto returned = backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb");
  returned.memory->setStatus(1, 0x50);
  ASSERT_EQ(returned.memory->stamp(0), 0);
  deviceChange(shell::DeviceChange::Arrival, returned.input.path);
  EXPECT_NE(returned.memory->stamp(0), 0);
  EXPECT_EQ(notice(), QString());
}

TEST_F(KeyboardRunsTest, WithoutDevicesThePageWritesNothing) {
  create(nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page() && page()->loaded(); }, kDeadlineMs));
  QApplication::processEvents();
  EXPECT_EQ(page()->session(), nullptr);
  EXPECT_FALSE(fs::exists(program() / "Config"));
  EXPECT_FALSE(page()->startApply(4, 0));
}

TEST_F(KeyboardRunsTest, AConnectionStateOfOneWritesEachCommandOnce) {
  start();
  for (const int state : {0, 1}) {
    SCOPED_TRACE(state);
    window_->keyboardStatusByte(state);
    const auto before = writes();
    KeyPopupWindow* popup = openKey(QStringLiteral("btn_KBKey_A"));
    ASSERT_NE(popup, nullptr);
    clickIn(*popup, state == 0 ? QStringLiteral("ItemValue0x05_B") : QStringLiteral("ItemValue0x06_C"));
    waitIdle();
    // The key and the stamp, "WriteTimes" (2) times each, or once.
    EXPECT_EQ(writes() - before, state == 1 ? 2u : 4u);
  }
}

TEST_F(KeyboardRunsTest, APollStopChecksTheStampsAndWritesNothingWhenTheyMatch) {
  start();
  const auto packets = memory().packetCount();
  const auto before = writes();
  window_->handleMessage({msg::kStopKeyboardTimer, 0, 0, {}});
  waitIdle();
  EXPECT_GT(memory().packetCount(), packets);
  EXPECT_EQ(writes(), before);
}

TEST_F(KeyboardRunsTest, AWakeUpFromSuspendChecksTheStamps) {
  start();
  ASSERT_TRUE(wake_);
  const auto packets = memory().packetCount();
  const auto before = writes();
  wake_();
  QApplication::processEvents();
  waitIdle();
  EXPECT_GT(memory().packetCount(), packets) << "the stamps were read";
  EXPECT_EQ(writes(), before) << "they matched: nothing to write";
}

TEST_F(KeyboardRunsTest, LightingTheKeyboardChangedByItselfIsReadBack) {
  start();
  auto* modes = control<QComboBox>(QStringLiteral("btn_KBLed_LedMode"));
  ASSERT_EQ(modes->currentData().toInt(), 2);
  keyboardDoes([](device::CommandRecord& record) {
    record.operation = device::op::kLighting;
    record.lighting.mode = 0x82;  // Breathing
    record.lighting.parameters = {1, 0, 3, 0x04};
  });
  // The keyboard's state report: byte 2 non-zero, its lighting changed.
  window_->handleMessage({msg::kKeyboardStateReport, 1, 0, {}});
  waitIdle();
  EXPECT_EQ(modes->currentData().toInt(), 1);
  EXPECT_EQ(kb().model().current().lighting[0].selection, 1);
}

TEST_F(KeyboardRunsTest, AProfileTheKeyboardChoseByItselfIsAdopted) {
  start();
  keyboardDoes([](device::CommandRecord& record) {
    record.operation = device::op::kPower;
    record.subOperation = 2;
    record.power.index = 1;
  });
  window_->handleMessage({msg::kKeyboardStateReport, 0, 1, {}});
  waitIdle();
  EXPECT_EQ(page()->currentProfile(), 1);
  EXPECT_TRUE(control<QAbstractButton>(QStringLiteral("DefaultProfile1"))->isChecked());
}

TEST_F(KeyboardRunsTest, TheSleepTimeOfTheSettingsIsSent) {
  start();
  ini::writeString(settingsFile(), "Set", "SleepTime", "15");
  window_->handleMessage({msg::kKeyboardSleepTime, 15, 0, {}});
  waitIdle();
  EXPECT_EQ(memory().read(0x02, -1, 3, 0, 2), (Bytes{0x84, 0x03}));  // 900 s, low byte first
}

TEST_F(KeyboardRunsTest, TheBusyIndicatorRunsOnlyWhileTheKeyboardIsWritten) {
  start();
  auto* busy = control<BusyIndicator>(QStringLiteral("gif_vertical"));
  ASSERT_NE(busy, nullptr);
  EXPECT_FALSE(busy->isVisible());
  EXPECT_FALSE(busy->isRunning());
  KeyPopupWindow* popup = openKey(QStringLiteral("btn_KBKey_A"));
  ASSERT_NE(popup, nullptr);
  clickIn(*popup, QStringLiteral("ItemValue0x05_B"));
  waitIdle();
  EXPECT_FALSE(busy->isVisible());
  EXPECT_FALSE(busy->isRunning());
  EXPECT_TRUE(hub_->isTimerActive(window_->windowId(), timer::kKeyboardStatus));
}

}  // namespace
}  // namespace qel::ui::test
