// Presence scans run on the discovery worker. A bus device that never answers holds
// every listing up for the whole reply deadline; the window's start and a device's
// arrival must still return at once, and the entries fill in when the scan's result
// is shown. Changes of one path that come quickly end as the last one says.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "device/bus_frame.h"
#include "device/hid_bus.h"
#include "device/unique_fd.h"
#include "shell_fixture.h"

namespace qel::shell::test {
namespace {

using Lines = std::vector<std::string>;

constexpr std::size_t kCableEntry = 0;
constexpr std::size_t kMouseEntry = 2;

// Lists nothing, and holds every listing while shut: a scan stays under way for as
// long as a test needs. It gives up after 10 s, so that code that waits for the scan
// fails instead of hanging.
class GateBackend final : public hid::Backend {
 public:
  std::vector<hid::InterfaceInfo> enumerate() override {
    std::unique_lock lock(mutex_);
    ++listings_;
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; })) gaveUp_ = true;
    return {};
  }
  bool owns(const std::string&) const override { return false; }
  std::unique_ptr<hid::Handle> open(const std::string&, hid::Access) override { return nullptr; }

  void setOpen(bool open) {
    {
      std::lock_guard lock(mutex_);
      open_ = open;
    }
    changed_.notify_all();
  }
  bool gaveUp() const {
    std::lock_guard lock(mutex_);
    return gaveUp_;
  }
  int listings() const {
    std::lock_guard lock(mutex_);
    return listings_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool gaveUp_ = false;
  int listings_ = 0;
};

class ShellDiscovery : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    const auto bus = dir_.path() / "bus";
    std::filesystem::create_directories(bus);
    // Takes the connection and never answers. The bus comes after the in-process
    // devices, whose paths it would otherwise claim.
    silent_ = bus::listenUnix(bus / "HID#VID_1234&PID_5678&MI_01&COL_02#mute.sock");
    ASSERT_TRUE(silent_.valid());
    moreBackends_.push_back(std::make_shared<hid::BusBackend>(bus));
    moreBackends_.push_back(gate_);
  }
  void TearDown() override {
    gate_->setOpen(true);  // the scan under way ends before the worker stops
    ShellFixture::TearDown();
    EXPECT_FALSE(gate_->gaveUp()) << "something waited for a scan that was held";
  }

  bool present(std::size_t index) {
    bool is = false;
    hub_.onUi([&] { is = session_->entries()[index].present != 0; });
    return is;
  }
  // Waits for every scan asked for, and for the polls their results started.
  void waitShown() {
    ASSERT_TRUE(waitForScans(hub_, *core_));
    ASSERT_TRUE(settlePolls());
  }

  std::shared_ptr<GateBackend> gate_ = std::make_shared<GateBackend>();
  UniqueFd silent_;
};

TEST_F(ShellDiscovery, WindowComesUpBeforeTheFirstScanAndFillsInWithItsResult) {
  plug(kCable);
  bool presentAtReturn = true;
  bool scanning = false;
  begin({}, [&] {
    presentAtReturn = session_->entries()[kCableEntry].present != 0;
    scanning = core_->scansOut();
  });
  EXPECT_FALSE(presentAtReturn) << "windowinit waited for the scan";
  EXPECT_TRUE(scanning);
  EXPECT_TRUE(view_.has("devices 000"));
  EXPECT_TRUE(view_.has("page 0 2 /KeyboardDock/")) << "the keyboard page opens without its device";

  gate_->setOpen(true);
  waitShown();
  EXPECT_TRUE(present(kCableEntry));
  EXPECT_TRUE(view_.has("devices 100"));
  EXPECT_TRUE(view_.has("connection res/Home/UsbConnect.png nocharge"));
  bool inUse = false;
  hub_.onUi([&] { inUse = core_->deviceInUse(); });
  EXPECT_TRUE(inUse);
  ASSERT_FALSE(view_.presence.empty());
  EXPECT_EQ(view_.presence.back(), std::make_pair(Page::Keyboard, true));
  EXPECT_EQ(view_.returned, std::vector<Page>{Page::Keyboard}) << "the open page checks what its keyboard holds";
}

TEST_F(ShellDiscovery, ArrivalReturnsBeforeItsScanAndTheMouseAppearsWithTheResult) {
  plug(kCable);
  gate_->setOpen(true);
  start();
  gate_->setOpen(false);

  auto mouse = plug(kMouse);
  bool presentAtReturn = true;
  bool scanning = false;
  hub_.onUi([&] {
    view_.clear();
    settleAsked_.reset();
    core_->deviceChanged(DeviceChange::Arrival, mouse.command.path);
    presentAtReturn = session_->entries()[kMouseEntry].present != 0;
    scanning = core_->scansOut();
  });
  EXPECT_FALSE(presentAtReturn) << "the arrival waited for its scan";
  EXPECT_TRUE(scanning);
  EXPECT_EQ(view_.calls, Lines{});

  gate_->setOpen(true);
  waitShown();
  EXPECT_TRUE(present(kMouseEntry));
  EXPECT_TRUE(view_.has("devices 101"));
  std::optional<DeviceChange> asked;
  hub_.onUi([&] { asked = settleAsked_; });
  EXPECT_EQ(asked, DeviceChange::Arrival);
  onUi([&] { core_->settle(DeviceChange::Arrival); });
  EXPECT_TRUE(hub_.timerActive(timer::kMouseStatus));
  bool handleFollows = false;
  hub_.onUi([&] {
    handleFollows = session_->link().linkState().openWriteHandle() == session_->entries()[kMouseEntry].writeHandle;
  });
  EXPECT_TRUE(handleFollows);
}

TEST_F(ShellDiscovery, TheDeviceListCountsUnitsFromTheLastScanWithoutListingAgain) {
  plug(kCable);
  backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb-cable-2");
  gate_->setOpen(true);
  start();
  const int listed = gate_->listings();
  std::vector<DeviceListItem> items;
  onUi([&] {
    for (int shown = 0; shown < 3; ++shown) items = core_->deviceList();
  });
  EXPECT_EQ(gate_->listings(), listed) << "the list asked the devices again";
  ASSERT_FALSE(items.empty());
  EXPECT_TRUE(items[kCableEntry].present);
  EXPECT_FALSE(items[kCableEntry].unit.empty()) << "two units of the model: the card names its unit";
}

// Two changes of the mouse's path in quick succession, asked for while the worker is
// free or while it still scans for a rescan (the changes then wait together).
struct QuickChange {
  const char* name;
  bool pluggedAtStart;
  bool behindRescan;
};

class ShellDiscoveryOrder : public ShellDiscovery, public testing::WithParamInterface<QuickChange> {};

TEST_P(ShellDiscoveryOrder, TheLastChangeOfAPathWins) {
  const QuickChange& row = GetParam();
  plug(kCable);
  std::optional<sim::MemoryBackend::Device> mouse;
  if (row.pluggedAtStart) mouse = plug(kMouse);
  gate_->setOpen(true);
  start();
  ASSERT_EQ(present(kMouseEntry), row.pluggedAtStart);

  if (row.behindRescan) {
    gate_->setOpen(false);
    onUi([&] { core_->rescan(); });
  }
  if (row.pluggedAtStart) {
    backend_->unplug(kMouse);
    onUi([&] { core_->deviceChanged(DeviceChange::Removal, mouse->command.path); });
    mouse = plug(kMouse);
    onUi([&] { core_->deviceChanged(DeviceChange::Arrival, mouse->command.path); });
  } else {
    mouse = plug(kMouse);
    onUi([&] { core_->deviceChanged(DeviceChange::Arrival, mouse->command.path); });
    backend_->unplug(kMouse);
    onUi([&] { core_->deviceChanged(DeviceChange::Removal, mouse->command.path); });
  }
  gate_->setOpen(true);
  waitShown();
  onUi([&] { core_->settle(DeviceChange::Arrival); });

  const bool pluggedNow = row.pluggedAtStart;  // the second change undoes the first
  EXPECT_EQ(present(kMouseEntry), pluggedNow);
  bool handleFollows = false;
  bool handleOpen = false;
  hub_.onUi([&] {
    const auto& entry = session_->entries()[kMouseEntry];
    const auto handle = session_->link().linkState().openWriteHandle();
    handleFollows = handle == (entry.present ? entry.writeHandle : nullptr);
    handleOpen = handle && handle->isOpen();
  });
  EXPECT_TRUE(handleFollows);
  EXPECT_EQ(handleOpen, pluggedNow) << "commands reach the unit plugged in now";
  EXPECT_EQ(hub_.timerActive(timer::kMouseStatus), pluggedNow);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShellDiscoveryOrder,
                         testing::Values(QuickChange{"ArrivalThenRemoval", false, false},
                                         QuickChange{"RemovalThenArrival", true, false},
                                         QuickChange{"ArrivalThenRemovalBehindARescan", false, true},
                                         QuickChange{"RemovalThenArrivalBehindARescan", true, true}),
                         [](const testing::TestParamInfo<QuickChange>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qel::shell::test
