#include <benchmark/benchmark.h>

#include "knowledge/key_button_table.h"
#include "knowledge/key_defaults.h"
#include "knowledge/key_function_table.h"
#include "knowledge/key_translator.h"

namespace qel {
namespace {

// The named-function table as the main window builds it at start: names for the
// "us" layout (compiled once per process), then the table.
void BM_FunctionTableUs(benchmark::State& state) {
  const auto layout = KeyboardLayout::named("us");
  for (auto _ : state) {
    MacVkAndText keys(layout);
    benchmark::DoNotOptimize(buildKeyFunctionTable(keys));
  }
}
BENCHMARK(BM_FunctionTableUs);

// The key records a keyboard model starts from: the 240 buttons.
void BM_ButtonTableRecords(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(keyDefaults({}));
}
BENCHMARK(BM_ButtonTableRecords);

void BM_KeyNameLookup(benchmark::State& state) {
  MacVkAndText keys(KeyboardLayout::named("us"));
  std::uint32_t scan = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(keys.KeyName(keys.UsageToScan(scan)));
    scan = (scan + 1) & 0xFF;
  }
}
BENCHMARK(BM_KeyNameLookup);

}  // namespace
}  // namespace qel

BENCHMARK_MAIN();
