// A mouse description near the INI size cap with the largest DPI table the reader
// accepts: the shipped file with "DPI_GEAR_NUM=4096", 4096 rows and filler up to
// just under 16 MB. Each key read must not parse the whole file again.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>

#include "knowledge/device_feature.h"
#include "platform/file_io.h"
#include "platform/ini_profile.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTargetBytes = qel::ini::kMaxFileBytes - 64 * 1024;

std::string largeDescription() {
  auto text = *qel::readFile(qel::test::sourceDir() / "res/MouseDock/M7/Config/DeviceFeature.ini");
  const std::string gear = "DPI_GEAR_NUM=160";
  std::string rows = "DPI_GEAR_NUM=" + std::to_string(qel::kMaxDpiRows) + "\r\n";
  for (int n = 161; n <= qel::kMaxDpiRows; ++n) rows += std::to_string(n) + "=" + std::to_string(n * 50) + ",1,2\r\n";
  text.replace(text.find(gear), gear.size() + 2, rows);
  text += "\r\n[Filler]\r\n";
  for (int n = 0; text.size() < kTargetBytes; ++n) {
    text += "Filler" + std::to_string(n) + "=0123456789abcdef0123456789abcdef0123456789\r\n";
  }
  return text;
}

// Gives the file another modification time an hour or more in the past: a change the
// next read must see, so it parses the file again.
void touchIntoThePast(const fs::path& file, int variant) {
  const auto when = std::chrono::system_clock::now() - std::chrono::hours(1) - std::chrono::seconds(variant);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

// A device folder as installed: written once, long before it is read.
struct LargeFolder {
  LargeFolder() { touchIntoThePast(dir.write("M7/Config/DeviceFeature.ini", largeDescription()), 0); }
  fs::path folder() const { return dir / "M7"; }
  fs::path file() const { return dir / "M7/Config/DeviceFeature.ini"; }
  qel::test::TempDir dir;
};

const LargeFolder& largeFolder() {
  static const auto folder = std::make_unique<LargeFolder>();
  return *folder;
}

void checkWhole(benchmark::State& state, const qel::MouseDescription& mouse) {
  if (mouse.dpiGearNum != qel::kMaxDpiRows) state.SkipWithError("the DPI table was not read whole");
}

// The file changed since the last read: one parse, then every key from it.
void readChangedLargeMouseDescription(benchmark::State& state) {
  const auto& folder = largeFolder();
  int variant = 0;
  for (auto _ : state) {
    state.PauseTiming();
    touchIntoThePast(folder.file(), ++variant);
    state.ResumeTiming();
    const auto mouse = qel::readMouseDescription(folder.folder());
    checkWhole(state, mouse);
    benchmark::DoNotOptimize(mouse);
  }
}
BENCHMARK(readChangedLargeMouseDescription)->Unit(benchmark::kMillisecond);

// The file as read before: the kept parse serves every key.
void readUnchangedLargeMouseDescription(benchmark::State& state) {
  const auto& folder = largeFolder();
  qel::readMouseDescription(folder.folder());
  for (auto _ : state) {
    const auto mouse = qel::readMouseDescription(folder.folder());
    checkWhole(state, mouse);
    benchmark::DoNotOptimize(mouse);
  }
}
BENCHMARK(readUnchangedLargeMouseDescription)->Unit(benchmark::kMillisecond);

void readTenThousandKeysOfALargeFile(benchmark::State& state) {
  const auto& folder = largeFolder();
  for (auto _ : state) {
    for (int n = 0; n < 10000; ++n) {
      benchmark::DoNotOptimize(qel::ini::readString(folder.file(), "Filler", "Filler" + std::to_string(n * 20)));
    }
  }
}
BENCHMARK(readTenThousandKeysOfALargeFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
