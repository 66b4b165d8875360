// Loading the device catalogue at start: the shipped archive, and a large one.
// Goals: the shipped catalogue under 5 ms, 500 entries under 50 ms.
// A start whose extracted files are already current writes nothing; the first start
// after a change pays for flushing them to disk.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "knowledge/catalogue.h"
#include "knowledge/zip_writer.h"
#include "platform/debug_log.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

std::string generatedCatalogue(int entries) {
  std::string json = R"({"NDevice":[)";
  for (int i = 0; i < entries; ++i) {
    char entry[640];
    std::snprintf(
        entry, sizeof entry,
        R"(%s{"DevType":%d,"Pid":"0x%04X","Vid":"0x3151,0x3152","isUSB":1,"DevName":"QEL Device %d",)"
        R"("UITextName":"Dev%d","NormalImage":"Home/Icons/d%d_normal.png","HotImage":"Home/Icons/d%d_hot.png",)"
        R"("PushedImage":"Home/Icons/d%d_pushed.png","DevFolder":"KeyboardDock/D%d","DevTypeString":"Keyboard",)"
        R"("Width":220,"Height":120,"Padding":[10,0,10,0],"DevCmpStr":1,"DevNO":%d})",
        i ? "," : "", 1 + i % 2, 0x4000 + i, i, i, i, i, i, i, i);
    json += entry;
  }
  return json + "]}";
}

// freshStart: remove what an earlier start extracted, so every load writes its files.
void loadFrom(benchmark::State& state, const test::TempDir& dir, std::size_t expected, bool freshStart = false) {
  NullPresenceScanner scanner;
  DebugSink previous = setDebugSink([](std::string_view) {});
  for (auto _ : state) {
    if (freshStart) {
      state.PauseTiming();
      std::filesystem::remove(dir / kCatalogueJson);
      std::filesystem::remove(dir / kUnzipDiagnostics);
      state.ResumeTiming();
    }
    const auto catalogue = LoadCatalogue(dir.path(), scanner);
    if (catalogue.entries.size() != expected) state.SkipWithError("unexpected entry count");
    benchmark::DoNotOptimize(catalogue.entries.data());
  }
  setDebugSink(std::move(previous));
}

void ShippedCatalogue(benchmark::State& state) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / kCatalogueFolder);
  std::filesystem::copy_file(test::sourceDir() / kCatalogueArchive, dir / kCatalogueArchive);
  loadFrom(state, dir, 3);
}
BENCHMARK(ShippedCatalogue)->Unit(benchmark::kMillisecond);

// The first start after an update: both files are written and flushed to disk.
void ShippedCatalogueFirstStart(benchmark::State& state) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / kCatalogueFolder);
  std::filesystem::copy_file(test::sourceDir() / kCatalogueArchive, dir / kCatalogueArchive);
  loadFrom(state, dir, 3, true);
}
BENCHMARK(ShippedCatalogueFirstStart)->Unit(benchmark::kMillisecond);

void GeneratedCatalogue500(benchmark::State& state) {
  test::TempDir dir;
  const auto archive = buildZip({{kCatalogueJsonName, generatedCatalogue(500)}},
                                {ZipEncryption::TraditionalPkware, CatalogueOptions().zipPassword, 1704067200});
  dir.write(kCatalogueArchive, archive.value_or(""));
  loadFrom(state, dir, 500);
}
BENCHMARK(GeneratedCatalogue500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qel

BENCHMARK_MAIN();
