// The UI thread against a device that takes 1.5 s to answer (in-process virtual
// devices; every set and get waits 750 ms): the longest time the UI thread is busy
// with one piece of work during a status poll (the timer's tick, then the answer's
// display), during a page change (the click with its poll, then the answer), and
// during discovery at start-up and at a rescan (the device plugged in again), there
// with a bus device that never answers besides (every listing waits its whole reply
// deadline). The poll's read itself runs on the poll worker, the scans on the
// discovery worker. Goal: every piece under 16 ms.
// Counters: ui_max_ms (the longest piece in all iterations), ui_pieces (pieces timed);
// the time column is one whole poll or page change, answer included.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <utility>

#include "app/device_session.h"
#include "app/shell_core.h"
#include "app/shell_test_support.h"
#include "device/bus_frame.h"
#include "device/hid_bus.h"
#include "device/unique_fd.h"
#include "sim/memory_backend.h"
#include "support/in_process_session.h"
#include "support/temp_dir.h"

namespace {

using namespace qel;
using Clock = std::chrono::steady_clock;

// Times every message and tick the window's logic handles (on the hub's UI thread).
class TimedHandler final : public MessageHandler {
 public:
  explicit TimedHandler(shell::MainWindowCore& core) : core_(core) {}
  std::int64_t handleMessage(const WindowMessage& message) override {
    const auto start = Clock::now();
    const std::int64_t result = core_.handleMessage(message);
    note(Clock::now() - start);
    return result;
  }
  void handleTimer(int timerId) override {
    const auto start = Clock::now();
    core_.handleTimer(timerId);
    note(Clock::now() - start);
  }
  void note(Clock::duration busy) {
    longest = std::max(longest, busy);
    ++pieces;
  }

  // Read on the UI thread or after the hub has handed over (onUi waits for it).
  Clock::duration longest{};
  std::size_t pieces = 0;

 private:
  shell::MainWindowCore& core_;
};

sim::Faults slowDevice() {
  sim::Faults slow;
  slow.slowReplies = -1;
  slow.replyDelayMs = 750;
  return slow;
}

struct Rig {
  // slowFromStart: the devices are slow before "windowinit" (else only afterwards).
  // silentBus: a bus device that takes the connection and never answers.
  explicit Rig(bool withMouse, bool slowFromStart = false, bool silentBus = false) {
    std::filesystem::copy_file(test::sourceDir() / "res" / "Set.ini", dir.path() / "Set.ini");
    auto keyboard = backend->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb");
    devices.push_back(keyboard);
    if (withMouse) devices.push_back(backend->addDevice(sim::DeviceKind::Mouse, 0x3151, 0x5023, "QEL M7 Mouse", "m"));
    session = test::inProcessSession(test::sourceDir(), backend);
    if (silentBus) {
      const auto bus = dir.path() / "bus";
      std::filesystem::create_directories(bus);
      silent = qel::bus::listenUnix(bus / "HID#VID_1234&PID_5678&MI_01&COL_02#mute.sock");
      // After the in-process devices, whose paths the bus would otherwise claim.
      session->system().addBackend(std::make_shared<hid::BusBackend>(bus));
    }
    core = std::make_unique<shell::MainWindowCore>(AppSettings(dir.path() / "Set.ini"), hub, view);
    core->setWindow(shell::test::LoopHub::kWindow);
    handler = std::make_unique<TimedHandler>(*core);
    hub.attach(*handler);
    if (slowFromStart) slowDown();
    onUi([&] {
      core->create();
      core->windowInit(session.get());
    });
    shell::test::waitForScans(hub, *core);
    shell::test::waitForPolls(hub, *core);
    slowDown();
    // Start-up is measured apart from what follows.
    hub.onUi([&] {
      startUp = std::exchange(handler->longest, {});
      handler->pieces = 0;
    });
  }
  void slowDown() {
    for (auto& device : devices) device.memory->setFaults(slowDevice());
  }
  ~Rig() {
    hub.finish([&] { core.reset(); });
  }
  // Runs the work on the UI thread as a window event would, timed like the messages.
  template <class Work>
  void onUi(Work work) {
    hub.onUi([&] {
      const auto start = Clock::now();
      work();
      handler->note(Clock::now() - start);
    });
  }
  void report(benchmark::State& state) {
    hub.onUi([&] {
      state.counters["ui_max_ms"] = std::chrono::duration<double, std::milli>(handler->longest).count();
      state.counters["ui_pieces"] = static_cast<double>(handler->pieces);
    });
  }

  test::TempDir dir;
  UniqueFd silent;
  std::shared_ptr<sim::MemoryBackend> backend = std::make_shared<sim::MemoryBackend>();
  std::vector<sim::MemoryBackend::Device> devices;
  std::unique_ptr<DeviceSession> session;
  shell::test::LoopHub hub;
  shell::test::RecordingView view;
  std::unique_ptr<shell::MainWindowCore> core;
  std::unique_ptr<TimedHandler> handler;
  Clock::duration startUp{};  // the longest piece of creation and "windowinit" with its first answers
};

void BM_StatusPollOnASlowDevice(benchmark::State& state) {
  Rig rig(false);
  for (auto _ : state) {
    rig.onUi([&] { rig.core->handleTimer(timer::kKeyboardStatus); });
    if (!shell::test::waitForPolls(rig.hub, *rig.core)) state.SkipWithError("no answer");
  }
  rig.report(state);
}
BENCHMARK(BM_StatusPollOnASlowDevice)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PageChangeOnASlowDevice(benchmark::State& state) {
  Rig rig(true);
  bool mouse = true;
  for (auto _ : state) {
    rig.onUi([&] { rig.core->clickNavigation(mouse ? shell::Page::Mouse : shell::Page::Keyboard); });
    if (!shell::test::waitForPolls(rig.hub, *rig.core)) state.SkipWithError("no answer");
    mouse = !mouse;
  }
  rig.report(state);
}
BENCHMARK(BM_PageChangeOnASlowDevice)->Iterations(4)->Unit(benchmark::kMillisecond);

// Creation and "windowinit" (discovery, selection, the first polls handed over) up to
// the first answers; a new window each time.
void BM_StartUpWithASlowDevice(benchmark::State& state) {
  Clock::duration longest{};
  for (auto _ : state) {
    Rig rig(true, true, true);
    longest = std::max(longest, rig.startUp);
  }
  state.counters["ui_max_ms"] = std::chrono::duration<double, std::milli>(longest).count();
}
BENCHMARK(BM_StartUpWithASlowDevice)->Iterations(3)->Unit(benchmark::kMillisecond);

// The keyboard unplugged and plugged in again: the rescan of the arrival, its settle
// and the poll that follows.
void BM_RescanWithASlowDevice(benchmark::State& state) {
  Rig rig(false, false, true);
  for (auto _ : state) {
    rig.backend->unplug("kb");
    // Without a window's timer the result's handling settles at once.
    rig.onUi([&] { rig.core->deviceChanged(shell::DeviceChange::Removal, rig.devices[0].command.path); });
    if (!shell::test::waitForScans(rig.hub, *rig.core)) state.SkipWithError("no scan");
    rig.devices[0] = rig.backend->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb");
    rig.devices[0].memory->setFaults(slowDevice());
    rig.onUi([&] { rig.core->deviceChanged(shell::DeviceChange::Arrival, rig.devices[0].command.path); });
    if (!shell::test::waitForScans(rig.hub, *rig.core)) state.SkipWithError("no scan");
    if (!shell::test::waitForPolls(rig.hub, *rig.core)) state.SkipWithError("no answer");
  }
  rig.report(state);
}
BENCHMARK(BM_RescanWithASlowDevice)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
