// Reading the shipped device descriptions, as the pages and the main window do on
// every connection.

#include <benchmark/benchmark.h>

#include "knowledge/device_feature.h"
#include "knowledge/device_feature_keys.h"
#include "support/temp_dir.h"

namespace {

const std::filesystem::path kKeyboard = qel::test::sourceDir() / "res/KeyboardDock/K87";
const std::filesystem::path kMouse = qel::test::sourceDir() / "res/MouseDock/M7";

void readKeyboardDescription(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qel::readKeyboardDescription(kKeyboard));
}
BENCHMARK(readKeyboardDescription)->Unit(benchmark::kMicrosecond);

void readKeyboardPage(benchmark::State& state) {
  // Everything the keyboard page takes from the file when it fills itself.
  for (auto _ : state) {
    benchmark::DoNotOptimize(qel::readKeyboardDescription(kKeyboard));
    benchmark::DoNotOptimize(qel::readLightingModeLists(kKeyboard));
    benchmark::DoNotOptimize(qel::readAddProfileKeys(kKeyboard));
  }
}
BENCHMARK(readKeyboardPage)->Unit(benchmark::kMicrosecond);

void readMouseDescription(benchmark::State& state) {
  // 160 DPI rows: the largest part of the file.
  for (auto _ : state) benchmark::DoNotOptimize(qel::readMouseDescription(kMouse));
}
BENCHMARK(readMouseDescription)->Unit(benchmark::kMicrosecond);

void readMainWindowLookups(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qel::readMainWindowLookups(kMouse));
}
BENCHMARK(readMainWindowLookups)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
