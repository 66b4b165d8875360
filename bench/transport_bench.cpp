// Host work of the report transport, and the real pacing of a run of writes.
//
// Goals: under 20 microseconds of host work per packet with the waits set to 0;
// N writes with the real 50 ms wait within 3 percent of N x 50 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "device/device_link.h"

namespace {

using namespace qel;
using namespace qel::device;

// A command interface that takes every report and answers every read at once.
class InstantHandle final : public hid::Handle {
 public:
  explicit InstantHandle(hid::InterfaceInfo info) : info_(std::move(info)) {}
  const hid::InterfaceInfo& info() const override { return info_; }
  bool setFeature(std::span<const std::uint8_t> report) override {
    std::copy(report.begin(), report.end(), last_.begin());
    return true;
  }
  int getFeature(std::span<std::uint8_t> buffer) override {
    std::copy(last_.begin(), last_.begin() + 8, buffer.begin());
    buffer[8] = 3;  // a ready answer of 3 bytes
    buffer[9] = 1;
    buffer[10] = 0x64;
    return static_cast<int>(kReportSize);
  }
  int read(std::span<std::uint8_t>) override { return -1; }
  void close() override {}
  bool isOpen() const override { return true; }

 private:
  hid::InterfaceInfo info_;
  Report last_{};
};

class InstantBackend final : public hid::Backend {
 public:
  std::vector<hid::InterfaceInfo> enumerate() override { return {}; }
  bool owns(const std::string&) const override { return true; }
  std::unique_ptr<hid::Handle> open(const std::string& path, hid::Access) override {
    hid::InterfaceInfo info;
    info.path = path;
    return std::make_unique<InstantHandle>(info);
  }
};

struct Rig {
  explicit Rig(TransportTiming timing) : link(system, std::move(timing)) {
    system.addBackend(std::make_shared<InstantBackend>());
    link.linkState().setSelectedWriteHandle(system.open("kb", hid::Access::Write));
  }
  hid::System system;
  DeviceLink link;
};

void BM_KeyWriteHostWork(benchmark::State& state) {
  Rig rig(TransportTiming::none());
  CommandRecord& record = rig.link.commandRecord(DeviceKind::Keyboard);
  record.operation = op::kKey;
  record.key.keyData = {0x0A, 0, 1, 0};
  int index = 0;
  for (auto _ : state) {
    record.key.keyIndex = static_cast<std::uint16_t>(index++ % 320);
    benchmark::DoNotOptimize(rig.link.DeviceWrite(DeviceKind::Keyboard));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyWriteHostWork);

void BM_StatusReadHostWork(benchmark::State& state) {
  Rig rig(TransportTiming::none());
  CommandRecord& record = rig.link.commandRecord(DeviceKind::Keyboard);
  record.operation = op::kStatus;
  for (auto _ : state) benchmark::DoNotOptimize(rig.link.DeviceRead(DeviceKind::Keyboard));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatusReadHostWork);

// A full 512-byte macro image: 16 packets per iteration.
void BM_MacroImageHostWork(benchmark::State& state) {
  Rig rig(TransportTiming::none());
  std::vector<std::uint8_t> image(kMaxMacroImage, 0x5A);
  for (auto _ : state) benchmark::DoNotOptimize(rig.link.SendMacroImage(DeviceKind::Keyboard, 1, 0, false, image));
  state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_MacroImageHostWork);

// N writes with the device's real 50 ms wait after each report.
void BM_WritesWithRealWait(benchmark::State& state) {
  const auto writes = state.range(0);
  Rig rig(TransportTiming{});
  CommandRecord& record = rig.link.commandRecord(DeviceKind::Keyboard);
  record.operation = op::kKey;
  double overheadPercent = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < writes; ++i) benchmark::DoNotOptimize(rig.link.DeviceWrite(DeviceKind::Keyboard));
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    const double nominal = 50.0 * static_cast<double>(writes);
    overheadPercent = (elapsed.count() - nominal) / nominal * 100.0;
  }
  state.counters["writes"] = static_cast<double>(writes);
  state.counters["overhead_pct"] = overheadPercent;
}
BENCHMARK(BM_WritesWithRealWait)->Arg(20)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
