// The mouse configuration: loading and saving the shipped working file, and a full
// write of a profile against a virtual mouse with the device's real 50 ms wait.
//
// Goals: load and save under 5 ms each; a full write ("WriteTimes" 3) within 3
// percent of its floor, the packet count x 50 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "device/device_link.h"
#include "device/find_dev.h"
#include "mouse/mouse_apply.h"
#include "mouse/mouse_commands.h"
#include "mouse/mouse_config_file.h"
#include "mouse/mouse_page_fill.h"
#include "sim/memory_backend.h"
#include "support/temp_dir.h"

namespace {

using namespace qel;
using namespace qel::mouse;

struct Folder {
  test::TempDir dir;
  std::filesystem::path folder = dir / "M7";
  std::filesystem::path settings = dir / "Set.ini";

  Folder() {
    std::filesystem::copy(test::sourceDir() / "res/MouseDock/M7", folder, std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(test::sourceDir() / "tools/data/res/Set.ini", settings);
  }
};

struct VirtualMouse {
  std::shared_ptr<sim::MemoryBackend> backend = std::make_shared<sim::MemoryBackend>();
  sim::MemoryBackend::Device device = backend->addDevice(sim::DeviceKind::Mouse, 0x3151, 0x5023, "QEL M7 Mouse", "m7");
  hid::System system;
  DeviceEntry entry;
  std::unique_ptr<device::DeviceLink> link;

  explicit VirtualMouse(device::TransportTiming timing) {
    system.addBackend(backend);
    entry.devType = 1;
    entry.pid = 0x5023;
    entry.vids = {0x3151};
    entry.devNames = {"QEL M7 Mouse"};
    device::FindDev(system).scan(entry);
    link = std::make_unique<device::DeviceLink>(system, std::move(timing));
    link->linkState().setOpenWriteHandle(entry.writeHandle);
  }
};

void BM_MouseConfigLoad(benchmark::State& state) {
  Folder folder;
  MouseModel model;
  for (auto _ : state) benchmark::DoNotOptimize(loadMouseConfig(folder.folder, model).ok);
}
BENCHMARK(BM_MouseConfigLoad)->Unit(benchmark::kMillisecond);

// The whole save: document, text, and the atomic replacement (flushed to disk).
void BM_MouseConfigSave(benchmark::State& state) {
  Folder folder;
  MouseModel model;
  loadMouseConfig(folder.folder, model);
  for (auto _ : state) benchmark::DoNotOptimize(saveMouseConfig(folder.folder, model));
}
BENCHMARK(BM_MouseConfigSave)->Unit(benchmark::kMillisecond);

// The save without the disk: the document and its text.
void BM_MouseConfigSaveText(benchmark::State& state) {
  Folder folder;
  MouseModel model;
  loadMouseConfig(folder.folder, model);
  for (auto _ : state) benchmark::DoNotOptimize(mouseConfigDocument(model).dump(4));
}
BENCHMARK(BM_MouseConfigSaveText)->Unit(benchmark::kMillisecond);

void reportPacing(benchmark::State& state, std::size_t packets, double elapsedMs) {
  const double floor = 50.0 * static_cast<double>(packets);
  state.counters["packets"] = static_cast<double>(packets);
  state.counters["floor_ms"] = floor;
  state.counters["overhead_pct"] = (elapsedMs - floor) / floor * 100.0;
}

// The shipped profile 0 written in full: every step three times in a row.
void BM_MouseFullWriteRealWait(benchmark::State& state) {
  Folder folder;
  MouseModel model;
  StampGenerator generator(1);
  fillMouseModel(folder.folder, folder.settings, model, generator);
  VirtualMouse mouse{device::TransportTiming{}};
  MouseDeviceImage image;
  convertToImage(model, image);
  image.writeCount = model.description.writeTimes;
  const MacroSnapshot macros;
  const MacroImageBuilder builder;
  MouseCommandWriter writer(*mouse.link, image, macros, builder);
  for (auto _ : state) {
    const auto before = mouse.device.memory->packetCount();
    const auto start = std::chrono::steady_clock::now();
    writer.fullWrite();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    reportPacing(state, mouse.device.memory->packetCount() - before, elapsed.count());
  }
}
BENCHMARK(BM_MouseFullWriteRealWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole forced full request: the stamp reads, the full write, the files, the new stamp.
void BM_MouseFullApplyRealWait(benchmark::State& state) {
  Folder folder;
  MouseModel model;
  StampGenerator generator(1);
  fillMouseModel(folder.folder, folder.settings, model, generator);
  VirtualMouse mouse{device::TransportTiming{}};
  for (auto _ : state) {
    MouseApplyJob job;
    job.request = {0, 0, true, 0, {.force = true}};
    job.model = model;
    job.deviceFolder = folder.folder;
    job.settingsFile = folder.settings;
    const auto before = mouse.device.memory->packetCount();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(runMouseApply(*mouse.link, std::move(job)).fullWrite);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    reportPacing(state, mouse.device.memory->packetCount() - before, elapsed.count());
  }
}
BENCHMARK(BM_MouseFullApplyRealWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
