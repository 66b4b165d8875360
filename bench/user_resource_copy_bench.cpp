// The start of a read-only install: bringing the user's copy of the shipped "res/" tree
// up to date. The usual start finds the install unchanged and reads no file's bytes;
// the first start after an upgrade compares every file; a copy without a manifest is
// compared the same way and then gets one.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/user_resource_copy.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Tree {
  Tree() {
    fs::create_directories(install.parent_path());
    fs::copy(qel::test::sourceDir() / "res", install, fs::copy_options::recursive);
    qel::updateUserResourceTree(install, copy);
  }
  qel::test::TempDir dir;
  fs::path install = dir / "program/res";
  fs::path copy = dir / "data/res";
};

void BM_UnchangedInstall(benchmark::State& state) {
  Tree tree;
  for (auto _ : state) benchmark::DoNotOptimize(qel::updateUserResourceTree(tree.install, tree.copy));
}
BENCHMARK(BM_UnchangedInstall)->Unit(benchmark::kMillisecond);

void BM_CopyWithoutManifest(benchmark::State& state) {
  Tree tree;
  for (auto _ : state) {
    fs::remove(tree.copy / ".shipped.json");
    benchmark::DoNotOptimize(qel::updateUserResourceTree(tree.install, tree.copy));
  }
}
BENCHMARK(BM_CopyWithoutManifest)->Unit(benchmark::kMillisecond);

void BM_FirstCopy(benchmark::State& state) {
  Tree tree;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(tree.copy);
    state.ResumeTiming();
    benchmark::DoNotOptimize(qel::updateUserResourceTree(tree.install, tree.copy));
  }
}
BENCHMARK(BM_FirstCopy)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
