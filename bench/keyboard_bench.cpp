// Keyboard page: filling the model for a connected keyboard (load sequence and 20
// added profiles), and a full send of one profile with "WriteTimes" 4 against a
// virtual keyboard with the real 50 ms pacing, compared with the floor that pacing
// sets (packets x 50 ms; the write count is in the packet count).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "device/device_link.h"
#include "device/find_dev.h"
#include "keyboard/keyboard_session.h"
#include "platform/ini_profile.h"
#include "sim/memory_backend.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace qel;

// Added profiles registered for the fill benchmark; the addedProfiles counter at the end reports
// how many the session actually listed.
constexpr int kAddedProfiles = 20;

// A copy of the shipped K87 folder with stamps set (so filling writes nothing).
struct Folder {
  // Writes the value 4660 under RANDOM for Profile0 to Profile3, then lists addedProfiles names
  // under AddProfile, each needing its own ProfileN.json beside it.
  explicit Folder(int addedProfiles) {
    fs::copy(test::sourceDir() / "res/KeyboardDock/K87", folder(), fs::copy_options::recursive);
    fs::copy_file(test::sourceDir() / "res/Set.ini", dir.path() / "Set.ini");
    const auto feature = folder() / "Config/DeviceFeature.ini";
    for (int p = 0; p < 4; ++p) ini::writeString(feature, "RANDOM", "Profile" + std::to_string(p), "4660");
    ini::writeString(feature, "AddProfile", "ProfileNum", std::to_string(addedProfiles));
    for (int i = 0; i < addedProfiles; ++i) {
      const auto key = "Profile" + std::to_string(i);
      ini::writeString(feature, "AddProfile", key, "Profile " + std::to_string(i));
      const auto file = folder() / "Config" / (key + ".json");
      // Existing files are kept, so Profile0.json and any shipped ProfileN.json are never
      // overwritten; only missing ones are copied from Profile0.json.
      if (!fs::exists(file)) fs::copy_file(folder() / "Config/Profile0.json", file);
    }
  }
  fs::path folder() const { return dir.path() / "K87"; }
  fs::path settings() const { return dir.path() / "Set.ini"; }

  test::TempDir dir;
};

void BM_FillKeyboardPage(benchmark::State& state) {
  Folder folder(kAddedProfiles);
  keyboard::KeyboardSessionOptions options;
  options.deviceFolder = folder.folder();
  options.settingsFile = folder.settings();
  // Built once, so every iteration times fill() again on the same session and the unchanged
  // folder.
  keyboard::KeyboardSession session(options);
  for (auto _ : state) {
    session.fill();
    benchmark::DoNotOptimize(session.model());
  }
  // With all 20 AddProfile entries taken this reads 20; a lower number shows that fill dropped
  // some.
  state.counters["addedProfiles"] = static_cast<double>(session.addedProfiles().list().size());
}
BENCHMARK(BM_FillKeyboardPage)->Unit(benchmark::kMillisecond);

void BM_FullSendWriteTimes4(benchmark::State& state) {
  Folder folder(2);
  // Written before the session is built and filled, so the session reads WriteTimes 4 from the
  // file.
  ini::writeString(folder.folder() / "Config/DeviceFeature.ini", "Config", "WriteTimes", "4");
  auto backend = std::make_shared<sim::MemoryBackend>();
  const auto device = backend->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb1");
  hid::System system;
  system.addBackend(backend);
  DeviceEntry entry;
  entry.devType = 2;
  entry.pid = 0x4015;
  entry.vids = {0x3151};
  entry.devNames = {"QEL K87 Keyboard"};
  device::FindDev finder(system);
  // The entry's pid, vid and name match the virtual keyboard; anything other than exactly one
  // match stops the benchmark before any timing.
  if (finder.scan(entry) != 1) {
    state.SkipWithError("the virtual keyboard was not found");
    return;
  }
  device::DeviceLink link(system);  // the real pacing: 50 ms after every report
  // The write handle the scan stored in entry becomes the link's selected handle, so the session's
  // reports reach the virtual keyboard.
  link.linkState().setSelectedWriteHandle(entry.writeHandle);

  keyboard::KeyboardSessionOptions options;
  options.deviceFolder = folder.folder();
  options.settingsFile = folder.settings();
  options.link = &link;
  keyboard::KeyboardSession session(options);
  session.fill();

  double packets = 0;
  double seconds = 0;
  double startMs = 0;
  for (auto _ : state) {
    session.requestFullWrite();
    // Packets are counted as the difference of the device's counter around this send, which
    // excludes those from fill and earlier iterations.
    const auto before = device.memory->packetCount();
    const auto begin = std::chrono::steady_clock::now();
    // The page's thread only builds the run and hands it over.
    const bool started = session.startApply();
    const auto handedOver = std::chrono::steady_clock::now();
    // applyAndWait runs only when startApply reported a run; otherwise result stays empty and the
    // benchmark stops with an error.
    const auto result = started ? session.applyAndWait() : std::nullopt;
    const auto end = std::chrono::steady_clock::now();
    if (!result || result->outcome != keyboard::ApplyOutcome::FullWrite) {
      state.SkipWithError("the full send did not complete");
      return;
    }
    packets += static_cast<double>(device.memory->packetCount() - before);
    seconds += std::chrono::duration<double>(end - begin).count();
    startMs += std::chrono::duration<double, std::milli>(handedOver - begin).count();
    // Manual time, matching UseManualTime at registration: the iteration lasts from startApply
    // through the end of the wait.
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
  const double runs = static_cast<double>(state.iterations());
  // Average packets per run times 50 ms: 400 packets give a floor of 20 s, and wall_over_floor
  // 1.05 then means 5 percent above the pacing.
  const double floor = packets / runs * 0.050;
  state.counters["packets"] = packets / runs;
  state.counters["floor_s"] = floor;
  state.counters["wall_s"] = seconds / runs;
  state.counters["wall_over_floor"] = seconds / runs / floor;
  state.counters["ui_thread_ms"] = startMs / runs;
}
// Two iterations only, since each send lasts at least its packet count times 50 ms.
BENCHMARK(BM_FullSendWriteTimes4)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
