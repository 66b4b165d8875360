// Building the device image of the largest macro that fits (254 two-byte records,
// 512 bytes): code conversion and encoding together, as every macro write does.
// Goal: under 20 microseconds.

#include <benchmark/benchmark.h>

#include "macro/macro_image.h"

namespace {

using namespace qel::macro;

MacroData largestFittingMacro() {
  MacroData data;
  data.macRpt = 1;
  data.num = 254;
  for (std::size_t i = 0; i < data.num; ++i) {
    data.setEvent(i, MacroEvent{i % 2 ? status::kRelease : status::kPress,
                                static_cast<std::uint8_t>(0x04 + i % 26),
                                {},
                                static_cast<std::uint32_t>(20 + i % 100)});
  }
  return data;
}

void BM_BuildDeviceImage254Events(benchmark::State& state) {
  const MacroData data = largestFittingMacro();
  for (auto _ : state) {
    MacroImage image = BuildDeviceImage(data);
    benchmark::DoNotOptimize(image.bytes.data());
    if (image.size != kMaxImageSize) state.SkipWithError("the image is not 512 bytes");
  }
}
BENCHMARK(BM_BuildDeviceImage254Events)->Unit(benchmark::kMicrosecond);

// The encoding alone, on a block already converted.
void BM_BuildMacroImage254Events(benchmark::State& state) {
  const MacroData converted = ConvertForDevice(largestFittingMacro());
  for (auto _ : state) {
    MacroImage image = BuildMacroImage(converted);
    benchmark::DoNotOptimize(image.bytes.data());
  }
}
BENCHMARK(BM_BuildMacroImage254Events)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
