/*
 * Tests StartOrShowUpdater, which uses the host's process list to choose between showing a running
 * updater's window, leaving it alone, or starting installFolder/AutoUpdate/AutoUpdate. Also
 * covered are listProcesses over a /proc-like folder and startDetached.
 */
#include "update/updater_launcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace qel::update {
namespace {

struct FakeHost {
  std::vector<RunningProcess> processes;
  int windowLookups = 0;
  bool windowExists = false;
  std::vector<std::filesystem::path> started;
  bool startWorks = true;

  UpdaterHost host() {
    UpdaterHost h;
    h.processes = [this] { return processes; };
    h.showUpdaterWindow = [this] {
      ++windowLookups;
      return windowExists;
    };
    h.startProgram = [this](const std::filesystem::path& p) {
      started.push_back(p);
      return startWorks;
    };
    return h;
  }
};

TEST(UpdaterLauncher, RunningUpdaterWithWindowIsShown) {
  // Fields in order: processes, windowLookups, windowExists. The running AutoUpdate with a window
  // is shown instead of started.
  FakeHost fake{{{12, "bash"}, {40, "AutoUpdate"}}, 0, true};
  EXPECT_EQ(StartOrShowUpdater("/opt/qel", fake.host()), UpdaterOutcome::WindowShown);
  EXPECT_TRUE(fake.started.empty());
}

TEST(UpdaterLauncher, RunningUpdaterWithoutWindowStartsNothing) {
  FakeHost fake{{{40, "AutoUpdate"}}, 0, false};
  EXPECT_EQ(StartOrShowUpdater("/opt/qel", fake.host()), UpdaterOutcome::RunningWithoutWindow);
  // Two lookups are made before the outcome becomes RunningWithoutWindow, and no second updater is
  // started.
  EXPECT_EQ(fake.windowLookups, 2);
  EXPECT_TRUE(fake.started.empty());
}

TEST(UpdaterLauncher, StartsWhenNotRunning) {
  // A similar name, a different case or a zero process id does not count.
  FakeHost fake{{{41, "AutoUpdate.exe"}, {42, "autoupdate"}, {0, "AutoUpdate"}}};
  // None of the three entries matches, so the updater is started at the installation path.
  EXPECT_EQ(StartOrShowUpdater("/opt/qel", fake.host()), UpdaterOutcome::Started);
  EXPECT_EQ(fake.started, std::vector<std::filesystem::path>{"/opt/qel/AutoUpdate/AutoUpdate"});
  // The same choice with a failing start yields StartFailed.
  fake.startWorks = false;
  EXPECT_EQ(StartOrShowUpdater("/opt/qel", fake.host()), UpdaterOutcome::StartFailed);
}

TEST(UpdaterLauncher, ProcessListFromProcFolder) {
  test::TempDir proc;
  // Only numeric folders holding a comm file count, and the trailing newline is cut from the name.
  // self and a folder without comm are skipped, which leaves exactly pid 17.
  proc.write("17/comm", "AutoUpdate\n");
  proc.write("self/comm", "x\n");
  proc.write("99/other", "");
  const auto processes = listProcesses(proc.path());
  ASSERT_EQ(processes.size(), 1u);
  EXPECT_EQ(processes[0].pid, 17);
  EXPECT_EQ(processes[0].name, "AutoUpdate");
  // The real /proc lists this test program.
  bool foundSelf = false;
  for (const auto& p : listProcesses()) foundSelf |= p.pid == ::getpid();
  EXPECT_TRUE(foundSelf);
}

TEST(UpdaterLauncher, StartDetachedRunsAProgramAndRefusesAMissingOne) {
  test::TempDir dir;
  const auto marker = dir / "ran";
  const auto script = dir.write("AutoUpdate/AutoUpdate", "#!/bin/sh\ntouch \"$1\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // A missing program reports false; an executable script with an argument starts.
  EXPECT_FALSE(startDetached(dir / "missing"));
  ASSERT_TRUE(startDetached(script, {marker.string()}));
}

}  // namespace
}  // namespace qel::update
