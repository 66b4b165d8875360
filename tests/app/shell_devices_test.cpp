// Device selection, device changes, status polls that fail, Bluetooth events and
// the hidden start, with in-process virtual devices.

#include <gtest/gtest.h>

#include "device/bluetooth_text.h"
#include "platform/ini_profile.h"
#include "shell_fixture.h"

namespace qel::shell::test {
namespace {

using Lines = std::vector<std::string>;

class ShellDevices : public ShellFixture {};

TEST_F(ShellDevices, CableComesBeforeReceiverAndUnplugSwitchesToTheReceiver) {
  auto cable = plug(kCable);
  auto receiver = plug(kReceiver);
  receiver.memory->setStatus(1, 0xE4);
  start();
  EXPECT_EQ(core_->selectedEntry(), 1);
  EXPECT_TRUE(view_.has("connection res/Home/UsbConnect.png nocharge"));
  EXPECT_TRUE(view_.has("page 0 2 /KeyboardDock/"));

  backend_->unplug(kCable);
  bool settle = false;
  settle = changeDevice(DeviceChange::Removal, cable.input.path);
  ASSERT_TRUE(settle);
  EXPECT_EQ(view_.calls, (Lines{"devices 010"}));
  const Lines settled = onUi([&] { core_->settle(DeviceChange::Removal); });
  EXPECT_EQ(core_->selectedEntry(), 2);
  // Behind the receiver the battery byte's bit 7 is the charging mark: 0xE4 is 100 %, charging.
  // The list is shown at once; the poll's answer follows from its worker.
  EXPECT_EQ(settled,
            (Lines{"devices 010", "battery 100 ok", "kbStatusByte 0", "connection res/Home/2.4GConnect.png charge"}));

  // The cable comes back: it is preferred again.
  auto again = plug(kCable);
  ASSERT_TRUE(changeDevice(DeviceChange::Arrival, again.input.path));
  onUi([&] { core_->settle(DeviceChange::Arrival); });
  EXPECT_EQ(core_->selectedEntry(), 1);
  EXPECT_TRUE(view_.has("connection res/Home/UsbConnect.png nocharge"));
}

TEST_F(ShellDevices, ChangesThatConcernNoEntryDoNothing) {
  plug(kCable);
  start();
  EXPECT_FALSE(changeDevice(DeviceChange::Arrival, "\\\\?\\HID#VID_1234&PID_0001&MI_00#x"));
  EXPECT_EQ(view_.calls, Lines{});
  EXPECT_FALSE(changeDevice(DeviceChange::Removal, "/dev/hidraw9"));
}

TEST_F(ShellDevices, LastDeviceGoneLeavesNothingInUse) {
  auto cable = plug(kCable);
  start();
  backend_->unplug(kCable);
  ASSERT_TRUE(changeDevice(DeviceChange::Removal, cable.command.path));
  onUi([&] { core_->settle(DeviceChange::Removal); });
  EXPECT_EQ(core_->selectedEntry(), 1);
  EXPECT_FALSE(core_->deviceInUse());
  EXPECT_EQ(core_->online(), 0);
  EXPECT_EQ(deliver({2068, 4, 0}), Lines{});  // no device in use: no apply
}

TEST_F(ShellDevices, UnplugDuringAStatusPollLeavesTheCableDisplayAlone) {
  auto cable = plug(kCable);
  start();
  backend_->unplug(kCable);  // gone before the notification arrives
  // The link stays as it was (the removal will tell); the card says the keyboard is silent.
  EXPECT_EQ(deliver({2067, 0, 1}), (Lines{"connection res/Home/UsbConnect.png nocharge", "notResponding keyboard"}));
  EXPECT_EQ(core_->online(), 1);
  EXPECT_FALSE(core_->keyboardBusy());
}

TEST_F(ShellDevices, FailedPollBehindTheReceiverTakesItOffline) {
  auto receiver = plug(kReceiver);
  start();
  ASSERT_EQ(core_->selectedEntry(), 2);
  ASSERT_EQ(core_->online(), 1);
  sim::Faults faults;
  faults.dropReplies = 100;  // the device stops answering mid-poll
  receiver.memory->setFaults(faults);
  // lParam 0: online stays, but the card says the receiver did not answer.
  EXPECT_EQ(deliver({2067, 0, 0}), (Lines{"connection res/Home/2.4GConnect.png nocharge", "notResponding keyboard"}));
  EXPECT_EQ(deliver({2067, 0, 1}), (Lines{"connection res/Home/2.4GNoConnect.png nocharge", "notResponding keyboard"}));
  EXPECT_EQ(core_->online(), 0);
}

// A cable reply carries no charging flag: whatever bit 7 of its battery byte says, the
// mark stays hidden through every poll and refresh rather than blink between them.
TEST_F(ShellDevices, TheCableKeyboardNeverShowsTheChargingMark) {
  auto cable = plug(kCable);
  cable.memory->setStatus(1, 0xD6);
  start();
  for (const WindowMessage& message :
       {WindowMessage{2067, 0, 1}, WindowMessage{2067, 1, 0}, WindowMessage{2064, 0, 0}}) {
    for (const auto& line : deliver(message)) EXPECT_FALSE(line.ends_with(" charge")) << line;
  }
  ASSERT_TRUE(view_.lastConnection);
  EXPECT_EQ(view_.lastConnection->inChargeShown, false);
  EXPECT_TRUE(view_.lastConnection->linked);
}

// Status 0 from the receiver: its keyboard is offline on the status card and on its
// home card, also after the list is rebuilt for another device; status 1 brings both back.
TEST_F(ShellDevices, AReceiverWhoseKeyboardIsOffIsOfflineOnEveryCard) {
  auto receiver = plug(kReceiver);
  receiver.memory->setStatus(0, 0xE4);
  start();
  deliver({2067, 1, 1});
  ASSERT_TRUE(view_.lastConnection);
  EXPECT_FALSE(view_.lastConnection->linked);
  EXPECT_EQ(view_.lastConnection->inChargeShown, false);
  EXPECT_EQ(view_.lastConnection->homeEntry, std::optional<std::size_t>(1));

  auto mouse = plug(kMouse);
  ASSERT_TRUE(changeDevice(DeviceChange::Arrival, mouse.input.path));
  ASSERT_EQ(view_.lastDevices.size(), 3u);
  EXPECT_FALSE(view_.lastDevices[1].online);
  EXPECT_EQ(view_.lastDevices[1].connectionImage, "res/Home/2.4GNoConnect.png");
  EXPECT_TRUE(view_.lastDevices[2].online);

  receiver.memory->setStatus(1, 0xE4);
  deliver({2067, 0, 1});
  EXPECT_TRUE(view_.lastConnection->linked);
  EXPECT_EQ(view_.lastConnection->inChargeShown, true);
  EXPECT_EQ(view_.lastConnection->image, "res/Home/2.4GConnect.png");
}

TEST_F(ShellDevices, NoDevicesAtAll) {
  start();
  EXPECT_FALSE(core_->deviceInUse());
  EXPECT_EQ(deliver({2067, 0, 0}), Lines{});
  EXPECT_EQ(deliver({2053, 0, 1}), Lines{});
  EXPECT_EQ(deliver({2064, 0, 0}), (Lines{"connection res/Home/UsbConnect.png nocharge"}));
}

TEST_F(ShellDevices, BluetoothEvents) {
  plug(kCable);
  start();
  // Five failures in a row show nothing; the sixth shows the message once.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(deliver(text(2065, "failed", 0, 3)), Lines{});
  EXPECT_EQ(deliver(text(2065, "failed", 0, 3)), (Lines{std::string("message ") + kBluetoothFailureTextId}));
  EXPECT_EQ(core_->bluetoothFailures(), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(deliver(text(2065, "failed", 0, 3)), Lines{});
  EXPECT_EQ(deliver(text(2065, "connected", 0, 1)), Lines{});
  EXPECT_TRUE(core_->bluetoothMode());
  EXPECT_EQ(core_->bluetoothFailures(), 0);
  EXPECT_EQ(deliver(text(2065, "", 0, 4)), Lines{});

  // Battery over Bluetooth: low only at 20 and below.
  EXPECT_EQ(deliver(text(2065, "21", 0, 16)), (Lines{"battery 21 ok"}));
  EXPECT_EQ(deliver(text(2065, "20", 0, 16)), (Lines{"battery 20 low"}));
  EXPECT_EQ(deliver(text(2065, "250", 0, 16)), (Lines{"battery 100 ok"}));
  EXPECT_EQ(deliver({2064, 0, 0}), (Lines{"connection res/Home/bluetooth.png nocharge"}));

  // A device response: a status reply updates the display and goes to the page of
  // its response kind (5 the keyboard's, 6 the mouse's).
  device::Report reply{};
  reply[0] = 6;
  reply[3] = 0x81;
  reply[8] = 3;
  reply[9] = 1;
  reply[10] = 0x32;
  const auto replyText = std::string(device::textView(device::reportText(reply)));
  EXPECT_EQ(deliver(text(2065, replyText, 0, 0x500)),
            (Lines{"battery 50 ok", "connection res/Home/bluetooth.png nocharge", "response keyboard 5 129"}));
  EXPECT_EQ(deliver(text(2065, replyText, 0, 0x601)), (Lines{"response mouse 6 129"}));
  EXPECT_EQ(deliver(text(2065, "not hex", 0, 0x500)), Lines{});
  EXPECT_EQ(deliver(text(2065, replyText, 0, 0x700)), Lines{});
  // A short text or another report is never taken for an answer.
  EXPECT_EQ(deliver(text(2065, "06 00 00 81", 0, 0x500)), Lines{});
  reply[0] = 1;
  EXPECT_EQ(deliver(text(2065, std::string(device::textView(device::reportText(reply))), 0, 0x500)), Lines{});
  EXPECT_EQ(deliver(text(2065, "query", 0, 17)), Lines{});  // no bridge: the query fails quietly

  // Connection lost: back to the cable.
  EXPECT_EQ(deliver(text(2065, "lost", 0, 2)),
            (Lines{"connection res/Home/UsbConnect.png nocharge", "battery 80 ok", "kbStatusByte 0"}));
  EXPECT_FALSE(core_->bluetoothMode());
}

TEST_F(ShellDevices, HiddenStartNeedsBothFlagsAndExactlySilent) {
  ini::writeString(settingsFile_, "Set", "AutomaticallyOpenEn", "1");
  ini::writeString(settingsFile_, "Set", "AutomaticallyHideEn", "1");
  struct Case {
    std::string commandLine;
    bool hidden;
  };
  const Case cases[] = {{"-silent", true},  {" -silent", false}, {"-silent ", false},
                        {"-SILENT", false}, {"", false},         {"-silent -x", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.commandLine + "'");
    ShellOptions options;
    options.commandLine = c.commandLine;
    RecordingView view;
    LoopHub hub;
    MainWindowCore core(settings(), hub, view, options);
    core.setWindow(LoopHub::kWindow);
    CoreHandler handler(core);
    hub.attach(handler);
    hub.onUi([&] { core.windowInit(nullptr); });
    hub.drain();
    EXPECT_EQ(view.has("hide"), c.hidden);
    EXPECT_EQ(core.silent(), c.commandLine == "-silent");
    hub.shutdown();
  }
  ini::writeString(settingsFile_, "Set", "AutomaticallyHideEn", "0");
  start("-silent");
  EXPECT_FALSE(view_.has("hide"));
}

TEST_F(ShellDevices, CreationReadsLanguageAndLightTable) {
  ini::writeString(settingsFile_, "Set", "Language", "1");
  ini::writeString(settingsFile_, "PublicLed", "Empty", "");
  ini::writeString(settingsFile_, "PublicLed", "Twelve", "12");
  start();
  EXPECT_EQ(core_->language(), 1);
  EXPECT_EQ(core_->pendingLanguage(), 1);
  EXPECT_EQ(core_->lightTable().at("Twelve"), 12);
  EXPECT_EQ(core_->lightTable().count("Empty"), 0u);
  EXPECT_TRUE(view_.has("language 1"));
  EXPECT_TRUE(view_.has("hideRedPoint"));
}

}  // namespace
}  // namespace qel::shell::test
