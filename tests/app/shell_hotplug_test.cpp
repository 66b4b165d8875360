// Devices that come and go while the window runs: after each arrival, removal or
// rescan the link's handles must be the entries' current ones, so that polls and
// writes reach the unit that is plugged in now.

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace qel::shell::test {
namespace {

constexpr std::size_t kMouseEntry = 2;

class ShellHotplug : public ShellFixture {
 protected:
  // What the window does for a notification: the change, then the settle.
  void change(DeviceChange what, const std::string& path) {
    if (changeDevice(what, path)) onUi([&] { core_->settle(what); });
  }
  // A unit chosen on the card: the discovery worker looks again, then its result shows.
  void choose(std::size_t index, const std::string& unit) {
    onUi([&] { core_->chooseUnit(index, unit); });
    EXPECT_TRUE(waitForScans(hub_, *core_));
    EXPECT_TRUE(settlePolls());
  }
  device::LinkState& link() { return session_->link().linkState(); }
  const DeviceEntry& entry(std::size_t index) { return session_->entries()[index]; }

  // A mouse poll through the hub; true when the mouse answered and its card was shown.
  bool mouseAnswers(const sim::MemoryBackend::Device& mouse) {
    view_.lastMouseStatus.reset();
    const std::size_t before = mouse.memory->packetCount();
    deliver({msg::kMousePoll, 0, 0});
    return mouse.memory->packetCount() > before && view_.lastMouseStatus &&
           view_.lastMouseStatus->entry == kMouseEntry && view_.lastMouseStatus->reading.online == 1;
  }
  bool keyboardAnswers(const sim::MemoryBackend::Device& keyboard) {
    const std::size_t before = keyboard.memory->packetCount();
    const auto lines = deliver({msg::kKeyboardPoll, 0, 0});
    return keyboard.memory->packetCount() > before &&
           std::find_if(lines.begin(), lines.end(),
                        [](const std::string& line) { return line.starts_with("battery "); }) != lines.end();
  }
};

TEST_F(ShellHotplug, RepluggedMouseIsPolledAndWrittenOnItsNewHandle) {
  plug(kCable);
  auto mouse = plug(kMouse);
  start();
  ASSERT_TRUE(hub_.timerActive(timer::kMouseStatus));
  ASSERT_TRUE(mouseAnswers(mouse));

  backend_->unplug(kMouse);
  change(DeviceChange::Removal, mouse.input.path);
  EXPECT_EQ(link().openWriteHandle(), nullptr);
  EXPECT_FALSE(hub_.timerActive(timer::kMouseStatus)) << "no poll for a mouse that is gone";

  auto again = plug(kMouse);
  change(DeviceChange::Arrival, again.command.path);
  ASSERT_TRUE(entry(kMouseEntry).present);
  EXPECT_EQ(link().openWriteHandle(), entry(kMouseEntry).writeHandle);
  EXPECT_TRUE(link().openWriteHandle()->isOpen());
  EXPECT_TRUE(hub_.timerActive(timer::kMouseStatus));
  EXPECT_TRUE(mouseAnswers(again));
}

TEST_F(ShellHotplug, MouseArrivingAfterStartIsPolled) {
  plug(kCable);
  start();
  EXPECT_FALSE(hub_.timerActive(timer::kMouseStatus));

  auto mouse = plug(kMouse);
  change(DeviceChange::Arrival, mouse.input.path);
  EXPECT_TRUE(hub_.timerActive(timer::kMouseStatus));
  ASSERT_TRUE(view_.lastMouseStatus) << "the arrival's own poll shows the card";
  EXPECT_EQ(view_.lastMouseStatus->entry, kMouseEntry);
  EXPECT_TRUE(mouseAnswers(mouse));
}

// The pages hear when their device goes and comes back; a return (or another unit
// taking over) has the page check what the device holds.
TEST_F(ShellHotplug, PagesHearWhenTheirDeviceGoesAndReturns) {
  using Told = std::vector<std::pair<Page, bool>>;
  auto first = plug(kCable);
  auto second = backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb-cable-2");
  auto mouse = plug(kMouse);
  start();
  onUi([&] { core_->clickDevice(kMouseEntry); });
  view_.presence.clear();
  view_.returned.clear();  // the first scan found what the pages had opened without

  backend_->unplug(kMouse);
  change(DeviceChange::Removal, mouse.input.path);
  EXPECT_EQ(view_.presence.back(), (std::pair{Page::Mouse, false}));
  EXPECT_EQ(view_.returned, std::vector<Page>{});

  auto again = plug(kMouse);
  change(DeviceChange::Arrival, again.input.path);
  EXPECT_EQ(view_.presence.back(), (std::pair{Page::Mouse, true}));
  EXPECT_EQ(view_.returned, std::vector<Page>{Page::Mouse});

  // The keyboard unit in use goes; the other one takes over at once.
  view_.returned.clear();
  view_.presence.clear();
  backend_->unplug(kCable);
  change(DeviceChange::Removal, first.input.path);
  EXPECT_EQ(view_.presence, (Told{{Page::Keyboard, true}, {Page::Mouse, true}}));
  EXPECT_EQ(view_.returned, std::vector<Page>{Page::Keyboard});
  (void)second;
}

// The macro page deleted a macro that keys play: the pages of present devices check
// at once (their check compares the bound macros too), the macro page hears nothing
// of its own message, and a page whose device is gone waits for its return.
TEST_F(ShellHotplug, ADeletedBoundMacroHasThePagesOfPresentDevicesCheck) {
  plug(kCable);
  auto mouse = plug(kMouse);
  start();
  onUi([&] { core_->clickDevice(kMouseEntry); });
  view_.returned.clear();
  const auto lines = deliver({msg::kMacroUpdate, msg::macro_update::kBoundMacroDeleted, 0});
  EXPECT_EQ(view_.returned, (std::vector<Page>{Page::Keyboard, Page::Mouse}));
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("notify"); }));

  backend_->unplug(kMouse);
  change(DeviceChange::Removal, mouse.input.path);
  view_.returned.clear();
  deliver({msg::kMacroUpdate, msg::macro_update::kBoundMacroDeleted, 0});
  EXPECT_EQ(view_.returned, std::vector<Page>{Page::Keyboard});
  // A write's own bindings message still goes to the macro page.
  const auto fromKeyboard = deliver({msg::kMacroUpdate, msg::macro_update::kFromKeyboard, 0});
  EXPECT_TRUE(std::any_of(fromKeyboard.begin(), fromKeyboard.end(),
                          [](const std::string& l) { return l.starts_with("notify"); }));
}

TEST_F(ShellHotplug, AfterSuspendThePagesOfPresentDevicesCheckTheirStamps) {
  plug(kCable);
  auto mouse = plug(kMouse);
  start();
  onUi([&] { core_->clickDevice(kMouseEntry); });
  view_.returned.clear();
  onUi([&] { core_->resumed(); });
  EXPECT_EQ(view_.returned, (std::vector<Page>{Page::Keyboard, Page::Mouse}));

  backend_->unplug(kMouse);
  change(DeviceChange::Removal, mouse.input.path);
  view_.returned.clear();
  onUi([&] { core_->resumed(); });
  EXPECT_EQ(view_.returned, std::vector<Page>{Page::Keyboard});
}

// The settings window's mouse options go through the mouse page's worker, which
// needs its device even when the user never opened that page.
TEST_F(ShellHotplug, MouseOptionsGiveTheMousePageItsDevice) {
  plug(kCable);
  plug(kMouse);
  start();
  view_.prepared.clear();
  deliver({msg::kPowerSaving, 1, 0});
  ASSERT_EQ(view_.prepared.size(), 1u);
  EXPECT_EQ(view_.prepared[0].index, kMouseEntry);
  EXPECT_EQ(view_.prepared[0].devType, 1);
  EXPECT_EQ(view_.prepared[0].dockFolder, "/MouseDock/");
}

// Two cable keyboards of one model share an entry: when the unit in use goes, the
// other takes over, and commands follow it.
TEST_F(ShellHotplug, RemovingOneOfTwoUnitsMovesCommandsToTheOther) {
  auto first = plug(kCable);
  auto second = backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb-cable-2");
  start();
  ASSERT_EQ(core_->selectedEntry(), 1);
  ASSERT_TRUE(keyboardAnswers(first));
  // The card names the unit in use while there are two.
  EXPECT_EQ(core_->deviceList()[0].unit, "KB-CABLE");
  EXPECT_EQ(core_->deviceList()[0].displayName, "QEL K87 Keyboard (KB-CABLE)");

  backend_->unplug(kCable);
  change(DeviceChange::Removal, first.input.path);
  EXPECT_TRUE(entry(0).present);
  EXPECT_EQ(link().selectedWriteHandle(), entry(0).writeHandle);
  EXPECT_TRUE(keyboardAnswers(second));
  EXPECT_EQ(core_->online(), 1);
  EXPECT_EQ(core_->deviceList()[0].unit, "") << "one unit left: nothing to tell apart";

  // And the last one going leaves no handle behind that commands would fail on.
  backend_->unplug("kb-cable-2");
  change(DeviceChange::Removal, second.command.path);
  EXPECT_FALSE(entry(0).present);
  EXPECT_EQ(link().selectedWriteHandle(), nullptr);
}

// The user picks the other unit on the card: commands and polls go to it, the card
// names it, the keyboard page checks what it holds, and a re-plug keeps the choice.
TEST_F(ShellHotplug, TheUnitChosenOnTheCardIsTheOneInUse) {
  auto first = plug(kCable);
  auto second = backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb-cable-2");
  start();
  ASSERT_TRUE(keyboardAnswers(first));
  EXPECT_EQ(core_->deviceList()[0].units, (std::vector<std::string>{"KB-CABLE", "KB-CABLE-2"}));
  view_.returned.clear();

  // Not plugged in: nothing moves.
  choose(0, "KB-CABLE-3");
  EXPECT_EQ(core_->deviceList()[0].unit, "KB-CABLE");
  EXPECT_EQ(view_.returned, std::vector<Page>{});

  choose(0, "KB-CABLE-2");
  EXPECT_EQ(core_->deviceList()[0].unit, "KB-CABLE-2");
  EXPECT_EQ(core_->deviceList()[0].displayName, "QEL K87 Keyboard (KB-CABLE-2)");
  EXPECT_EQ(link().selectedWriteHandle(), entry(0).writeHandle);
  EXPECT_TRUE(keyboardAnswers(second));
  EXPECT_FALSE(keyboardAnswers(first));
  EXPECT_EQ(view_.returned, std::vector<Page>{Page::Keyboard}) << "the page checks what the unit holds";
  ASSERT_FALSE(view_.lastDevices.empty());
  EXPECT_EQ(view_.lastDevices[0].unit, "KB-CABLE-2") << "the list was shown again";

  // The chosen unit goes and comes back: the other one fills in meanwhile, then the
  // choice holds again.
  backend_->unplug("kb-cable-2");
  change(DeviceChange::Removal, second.command.path);
  EXPECT_EQ(core_->deviceList()[0].unit, "");
  EXPECT_TRUE(keyboardAnswers(first));
  backend_->unplug(kCable);
  change(DeviceChange::Removal, first.command.path);
  ASSERT_FALSE(entry(0).present);
  plug(kCable);
  auto back = backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb-cable-2");
  change(DeviceChange::Arrival, back.command.path);
  EXPECT_EQ(core_->deviceList()[0].unit, "KB-CABLE-2");
  EXPECT_TRUE(keyboardAnswers(back));
}

// The window's status card shows the device whose page is open: the mouse's battery
// and link while the mouse page is up, the keyboard's again once its page opens.
TEST_F(ShellHotplug, StatusCardFollowsTheOpenedDevice) {
  auto cable = plug(kCable);
  cable.memory->setStatus(1, 0x50);
  auto mouse = plug(kMouse);
  mouse.memory->setStatus(1, 0x3C);
  start();

  onUi([&] { core_->clickDevice(kMouseEntry); });
  ASSERT_TRUE(view_.lastMouseStatus);
  EXPECT_TRUE(view_.lastMouseStatus->statusCard);
  EXPECT_EQ(view_.lastMouseStatus->reading.percent, 60);
  // The keyboard's poll goes on for its home card but leaves the status card alone.
  const auto keyboardLines = deliver({msg::kKeyboardPoll, 1, 0});
  EXPECT_FALSE(view_.has("battery 80 ok")) << view_.joined();
  ASSERT_TRUE(view_.lastConnection);
  EXPECT_FALSE(view_.lastConnection->statusCard);
  EXPECT_EQ(view_.lastConnection->homeEntry, std::optional<std::size_t>(0));

  // The mouse goes while its page is open: the card says it is not connected.
  backend_->unplug(kMouse);
  change(DeviceChange::Removal, mouse.input.path);
  view_.lastConnection.reset();
  deliver({msg::kMousePoll, 0, 0});
  ASSERT_TRUE(view_.lastConnection);
  EXPECT_TRUE(view_.lastConnection->statusCard);
  EXPECT_FALSE(view_.lastConnection->linked);

  const auto lines = onUi([&] { core_->clickDevice(0); });
  EXPECT_TRUE(view_.has("battery 80 ok")) << view_.joined();
  EXPECT_TRUE(view_.lastConnection->statusCard);
  EXPECT_TRUE(view_.lastConnection->linked);
}

}  // namespace
}  // namespace qel::shell::test
