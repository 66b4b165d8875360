// Loading and saving the macro file of a heavy user (1000 macros), each next to what
// the JSON library alone takes for the same bytes in the same run: the store's own
// work (records, checks, atomic replacement) should cost at most half as much again.

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>

#include "macro/macro_json.h"
#include "macro/macro_store.h"
#include "platform/file_io.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace {

using qel::macro::Json;

constexpr int kGroups = 20;
constexpr int kMacrosPerGroup = 50;
constexpr const char* kMacroPath = "res/MacroDock/MacroData/macroConfig.json";

// Recorded-looking macros: key presses and releases with delays, some moves and scrolls.
std::string heavyMacroFile() {
  std::mt19937 random(7);
  Json groups = Json::array();
  for (int g = 0; g < kGroups; ++g) {
    qel::macro::MacroGroup group;
    group.guid = "00000000-0000-4000-8000-" + std::to_string(100000000000 + g);
    group.name = u"Group " + qel::toUtf16(std::to_string(g));
    Json groupObject = qel::macro::newGroupObject(group);
    Json macros = Json::array();
    for (int m = 0; m < kMacrosPerGroup; ++m) {
      qel::macro::MacroRecord record;
      record.guid = "11111111-0000-4000-8000-" + std::to_string(100000000000 + g * 1000 + m);
      record.name = u"宏 " + qel::toUtf16(std::to_string(m));
      record.data.macRpt = 1;
      record.data.num = static_cast<std::uint16_t>(random() % 501);
      for (std::size_t i = 0; i < record.data.num; ++i) {
        const auto kind = random() % 10;
        qel::macro::MacroEvent event{static_cast<std::uint8_t>(1 + i % 2),
                                     static_cast<std::uint8_t>(4 + random() % 100),
                                     {},
                                     static_cast<std::uint32_t>(random() % 2000)};
        if (kind == 8) event = {5, qel::macro::code::kMove, {static_cast<std::uint16_t>(random() % 800), 40}, 16};
        if (kind == 9) event = {1, qel::macro::code::kScroll, {3, 0}, 50};
        record.data.setEvent(i, event);
      }
      if (m % 5 == 0) record.bindings[u"Keyboard"].push_back({"Profile1", "F" + std::to_string(m % 12 + 1)});
      record.bindCount = static_cast<std::int32_t>(record.bindings.size());
      macros.push_back(qel::macro::newMacroObject(record));
    }
    groupObject["MacroInfo"] = std::move(macros);
    groups.push_back(std::move(groupObject));
  }
  return Json{{"MacroGrpInfo", std::move(groups)}}.dump(4);
}

struct Fixture {
  qel::test::TempDir dir;
  std::string text = heavyMacroFile();
  std::filesystem::path file = dir.write(kMacroPath, text);
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void setBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().text.size()));
  state.counters["file_MB"] = static_cast<double>(fixture().text.size()) / 1e6;
}

void BM_StoreLoad(benchmark::State& state) {
  qel::macro::MacroStore store(fixture().dir.path());
  for (auto _ : state) {
    const auto result = store.Load();
    if (!result.fileRead || !result.problems.empty()) state.SkipWithError("the file did not load cleanly");
    benchmark::DoNotOptimize(store.groups().data());
  }
  setBytes(state);
}
BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The library alone: read the same file and parse it.
void BM_JsonReadAndParse(benchmark::State& state) {
  for (auto _ : state) {
    const auto text = qel::readFile(fixture().file, 1u << 30);
    Json tree = Json::parse(*text);
    benchmark::DoNotOptimize(tree.size());
  }
  setBytes(state);
}
BENCHMARK(BM_JsonReadAndParse)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreSave(benchmark::State& state) {
  qel::macro::MacroStore store(fixture().dir.path());
  store.Load();
  for (auto _ : state) {
    if (!store.SaveFile()) state.SkipWithError("save failed");
  }
  setBytes(state);
}
BENCHMARK(BM_StoreSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// The library alone: dump the same tree with indentation 4 and write it with a stream.
void BM_JsonDumpAndWrite(benchmark::State& state) {
  const Json tree = Json::parse(fixture().text);
  const auto target = fixture().dir / "plain.json";
  for (auto _ : state) {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << tree.dump(4);
  }
  setBytes(state);
}
BENCHMARK(BM_JsonDumpAndWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where a save's time goes: the dump alone, and the atomic replacement alone.
void BM_JsonDumpOnly(benchmark::State& state) {
  const Json tree = Json::parse(fixture().text);
  for (auto _ : state) benchmark::DoNotOptimize(tree.dump(4).size());
  setBytes(state);
}
BENCHMARK(BM_JsonDumpOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AtomicWriteOnly(benchmark::State& state) {
  const auto target = fixture().dir / "atomic.json";
  for (auto _ : state) {
    if (!qel::writeFileAtomically(target, fixture().text)) state.SkipWithError("write failed");
  }
  setBytes(state);
}
BENCHMARK(BM_AtomicWriteOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// One edit of one macro: WriteMacro rewrites the whole file.
void BM_StoreWriteOneMacro(benchmark::State& state) {
  qel::macro::MacroStore store(fixture().dir.path());
  store.Load();
  store.workingCopy() = store.groups()[3].macros[7];
  for (auto _ : state) {
    store.workingCopy().data.macDly[0] += 1;
    if (!store.WriteMacro(3, 7)) state.SkipWithError("write failed");
  }
  setBytes(state);
}
BENCHMARK(BM_StoreWriteOneMacro)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
