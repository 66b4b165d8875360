// Reading a typical settings file of 60 keys. The file is written moments before, so no
// parse is reused (see ini_cache.h): this is the cost of one setting looked up by a page
// in a file that was just changed.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/ini_profile.h"
#include "support/temp_dir.h"

namespace {

std::string typicalFile() {
  std::string text = "; device settings\r\n";
  for (int section = 0; section < 6; ++section) {
    text += "[Section" + std::to_string(section) + "]\r\n";
    for (int key = 0; key < 10; ++key) {
      text += "Key" + std::to_string(key) + "=" + std::to_string(section * 1000 + key) + ",255,128,64\r\n";
    }
    text += "\r\n";
  }
  return text;
}

void BM_ReadLastKey(benchmark::State& state) {
  qel::test::TempDir dir;
  const auto file = dir.write("typical.ini", typicalFile());
  for (auto _ : state) benchmark::DoNotOptimize(qel::ini::readString(file, "Section5", "Key9"));
}
BENCHMARK(BM_ReadLastKey)->Unit(benchmark::kMicrosecond);

void BM_ReadNumber(benchmark::State& state) {
  qel::test::TempDir dir;
  const auto file = dir.write("typical.ini", typicalFile());
  for (auto _ : state) benchmark::DoNotOptimize(qel::ini::readNumber(file, "Section2", "Key4"));
}
BENCHMARK(BM_ReadNumber)->Unit(benchmark::kMicrosecond);

void BM_ReadAllSixtyKeys(benchmark::State& state) {
  qel::test::TempDir dir;
  const auto file = dir.write("typical.ini", typicalFile());
  for (auto _ : state) {
    for (int section = 0; section < 6; ++section) {
      const auto name = "Section" + std::to_string(section);
      for (int key = 0; key < 10; ++key) {
        benchmark::DoNotOptimize(qel::ini::readString(file, name, "Key" + std::to_string(key)));
      }
    }
  }
}
BENCHMARK(BM_ReadAllSixtyKeys)->Unit(benchmark::kMicrosecond);

void BM_ReadSection(benchmark::State& state) {
  qel::test::TempDir dir;
  const auto file = dir.write("typical.ini", typicalFile());
  for (auto _ : state) benchmark::DoNotOptimize(qel::ini::readSection(file, "Section3"));
}
BENCHMARK(BM_ReadSection)->Unit(benchmark::kMicrosecond);

// Includes the flush to disk of the atomic replacement.
void BM_WriteKey(benchmark::State& state) {
  qel::test::TempDir dir;
  const auto file = dir.write("typical.ini", typicalFile());
  int value = 0;
  for (auto _ : state) qel::ini::writeInt(file, "Section4", "Key5", ++value);
}
BENCHMARK(BM_WriteKey)->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
