// Start-up of the main window: time from process start to its first paint with two
// virtual devices (keyboard on its cable, mouse) on the bus, against an empty Qt main
// window in the same run (medians of alternating runs); the same inside one process;
// resident memory once started; CPU use while idle with the devices connected.
// Offscreen platform; build target bench_startup_window (a Release build).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "app/device_session.h"
#include "support/temp_dir.h"
#include "support/vdev_process.h"
#include "ui/shell/main_window.h"
#include "ui/toolkit/qt_message_hub.h"

namespace {

// Ends a local loop at the watched window's first paint.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QWidget& widget) { widget.installEventFilter(this); }
  bool painted = false;
  QEventLoop loop;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted) {
      painted = true;
      loop.quit();
    }
    return false;
  }
};

void waitForPaint(QWidget& widget, FirstPaint& watcher) {
  widget.show();
  if (!watcher.painted) {
    QTimer::singleShot(10000, &watcher.loop, &QEventLoop::quit);
    watcher.loop.exec();
  }
}

// The program writes into its resource folder (device files, settings): it works on a
// copy, so a benchmark run leaves the checkout as it was.
struct Devices {
  qel::test::TempDir bus;
  qel::test::TempDir settingsDir;
  qel::test::TempDir programFolder;
  std::filesystem::path settingsFile = settingsDir.path() / "Set.ini";
  qel::test::VdevProcess keyboard{{"--bus", bus.path().string(), "--kind", "keyboard", "--instance", "kb"}};
  qel::test::VdevProcess mouse{{"--bus", bus.path().string(), "--kind", "mouse", "--instance", "mouse"}};
  Devices() {
    qel::test::waitForSockets(bus.path(), "#", 4);
    std::filesystem::copy(qel::test::sourceDir() / "res", programFolder.path() / "res",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(qel::test::sourceDir() / "res" / "Set.ini", settingsFile);
  }
};

struct RunningWindow {
  qel::ui::QtMessageHub hub;
  std::unique_ptr<qel::DeviceSession> session;
  std::unique_ptr<qel::ui::CQelMainWnd> window;

  RunningWindow(const Devices& devices) {
    qel::DeviceSessionOptions options;
    options.programFolder = devices.programFolder.path();
    options.busFolder = devices.bus.path().string();
    options.realDevices = false;
    session = std::make_unique<qel::DeviceSession>(options);
    qel::ui::MainWindowSetup setup;
    setup.programFolder = devices.programFolder.path();
    setup.settingsFile = devices.settingsFile;
    setup.session = session.get();
    window = std::make_unique<qel::ui::CQelMainWnd>(hub, setup);
  }
};

Devices& devices() {
  static Devices shared;
  return shared;
}

void BM_EmptyMainWindowFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    QMainWindow window;
    window.resize(990, 690);
    FirstPaint watcher(window);
    waitForPaint(window, watcher);
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
  }
}
BENCHMARK(BM_EmptyMainWindowFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MainWindowFirstPaint(benchmark::State& state) {
  Devices& shared = devices();
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    RunningWindow running(shared);
    running.window->create();
    FirstPaint watcher(*running.window);
    waitForPaint(*running.window, watcher);
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    state.PauseTiming();
    running.window.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MainWindowFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Whole processes, from start to the first paint of their window: the program with the
// two devices on its bus, and this benchmark started again as an empty Qt main window.
// Both end at their first paint, so neither pays for its teardown.
double runProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string self;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The program's start against an empty window's, run after run in turns, so that a
// load that comes and goes on the machine falls on both alike; the medians and their
// ratio, and the spread of the ratio of each pair. One start of each first, not
// counted, brings the files into the page cache.
void BM_ProcessFirstPaintAlternating(benchmark::State& state) {
  const auto runs = static_cast<std::size_t>(state.range(0));
  Devices& shared = devices();
  const auto settings = shared.settingsDir.path() / "Set-bus.ini";
  {
    std::ifstream in(shared.settingsFile);
    std::ofstream out(settings);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("VirtualBusFolder=", 0) == 0) line = "VirtualBusFolder=" + shared.bus.path().string();
      if (line.rfind("MutexName=", 0) == 0) line = "MutexName=QelStartupBench";
      out << line << '\n';
    }
  }
  const std::string program = (qel::test::binaryDir() / "bin" / "qel-config").string();
  const std::vector<std::string> programEnvironment{"QT_QPA_PLATFORM=offscreen", "QEL_EXIT_AT_FIRST_PAINT=1",
                                                    "QEL_SETTINGS_FILE=" + settings.string(),
                                                    "QEL_PROGRAM_FOLDER=" + shared.programFolder.path().string()};
  const auto empty = [] { return runProcess({self, "--empty-window"}, {"QT_QPA_PLATFORM=offscreen"}); };
  const auto ours = [&] { return runProcess({program}, programEnvironment); };
  for (auto _ : state) {
    if (empty() < 0 || ours() < 0) {
      state.SkipWithError("a window did not start");
      return;
    }
    std::vector<double> emptyTimes, ourTimes, ratios;
    for (std::size_t run = 0; run < runs; ++run) {
      // Which one goes first changes each pair as well.
      const bool emptyFirst = run % 2 == 0;
      const double first = emptyFirst ? empty() : ours();
      const double second = emptyFirst ? ours() : empty();
      const double emptySeconds = emptyFirst ? first : second;
      const double ourSeconds = emptyFirst ? second : first;
      if (emptySeconds < 0 || ourSeconds < 0) {
        state.SkipWithError("a window did not start");
        return;
      }
      emptyTimes.push_back(emptySeconds);
      ourTimes.push_back(ourSeconds);
      ratios.push_back(ourSeconds / emptySeconds);
    }
    const double emptyMedian = median(emptyTimes);
    const double ourMedian = median(ourTimes);
    state.SetIterationTime(ourMedian);
    state.counters["empty_ms"] = emptyMedian * 1e3;
    state.counters["ours_ms"] = ourMedian * 1e3;
    state.counters["ratio"] = ourMedian / emptyMedian;
    state.counters["pair_ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["pair_ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["ours_ms_min"] = *std::min_element(ourTimes.begin(), ourTimes.end()) * 1e3;
    state.counters["ours_ms_max"] = *std::max_element(ourTimes.begin(), ourTimes.end()) * 1e3;
    state.counters["empty_ms_min"] = *std::min_element(emptyTimes.begin(), emptyTimes.end()) * 1e3;
    state.counters["empty_ms_max"] = *std::max_element(emptyTimes.begin(), emptyTimes.end()) * 1e3;
  }
}
BENCHMARK(BM_ProcessFirstPaintAlternating)
    ->Arg(15)
    ->ArgName("pairs")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

long residentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One start, then 10 s of idling with both devices connected (status polls, readers).
void BM_MainWindowIdle(benchmark::State& state) {
  Devices& shared = devices();
  for (auto _ : state) {
    RunningWindow running(shared);
    running.window->create();
    running.window->show();
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    state.counters["rss_MB"] = residentKilobytes() / 1024.0;
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    QEventLoop idle;
    QTimer::singleShot(10000, &idle, &QEventLoop::quit);
    idle.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    state.counters["idle_cpu_percent"] = 100.0 * (cpuSeconds() - cpuBefore) / wall;
    state.counters["home_cards"] = running.window->homePage().cardCount();
  }
}
BENCHMARK(BM_MainWindowIdle)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

// "--empty-window": an empty Qt main window that ends at its first paint, as the
// program does under QEL_EXIT_AT_FIRST_PAINT.
int emptyWindow(int argc, char** argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.resize(990, 690);
  FirstPaint watcher(window);
  waitForPaint(window, watcher);
  std::fflush(nullptr);
  std::_Exit(watcher.painted ? 0 : 1);
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc > 1 && std::string(argv[1]) == "--empty-window") return emptyWindow(argc, argv);
  self = std::filesystem::read_symlink("/proc/self/exe").string();
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
