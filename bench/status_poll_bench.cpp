// The UI thread against a device that takes 1.5 s to answer (in-process virtual
// devices; every set and get waits 750 ms): the longest time the UI thread is busy
// with one piece of work during a status poll (the timer's tick, then the answer's
// display) and during a page change (the click with its poll, then the answer).
// The poll's read itself runs on the poll worker. Goal: every piece under 16 ms.
// Counters: ui_max_ms (the longest piece in all iterations), ui_pieces (pieces timed);
// the time column is one whole poll or page change, answer included.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "app/device_session.h"
#include "app/shell_core.h"
#include "app/shell_test_support.h"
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

struct Rig {
  Rig(bool withMouse) {
    std::filesystem::copy_file(test::sourceDir() / "res" / "Set.ini", dir.path() / "Set.ini");
    auto keyboard = backend->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb");
    devices.push_back(keyboard);
    if (withMouse) devices.push_back(backend->addDevice(sim::DeviceKind::Mouse, 0x3151, 0x5023, "QEL M7 Mouse", "m"));
    session = test::inProcessSession(test::sourceDir(), backend);
    core = std::make_unique<shell::MainWindowCore>(AppSettings(dir.path() / "Set.ini"), hub, view);
    core->setWindow(shell::test::LoopHub::kWindow);
    handler = std::make_unique<TimedHandler>(*core);
    hub.attach(*handler);
    hub.onUi([&] {
      core->create();
      core->windowInit(session.get());
    });
    shell::test::waitForPolls(hub, *core);
    sim::Faults slow;
    slow.slowReplies = -1;
    slow.replyDelayMs = 750;
    for (auto& device : devices) device.memory->setFaults(slow);
  }
  ~Rig() {
    hub.shutdown();
    core.reset();
    hub.detach();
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
  std::shared_ptr<sim::MemoryBackend> backend = std::make_shared<sim::MemoryBackend>();
  std::vector<sim::MemoryBackend::Device> devices;
  std::unique_ptr<DeviceSession> session;
  shell::test::LoopHub hub;
  shell::test::RecordingView view;
  std::unique_ptr<shell::MainWindowCore> core;
  std::unique_ptr<TimedHandler> handler;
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

}  // namespace

BENCHMARK_MAIN();
