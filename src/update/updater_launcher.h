#pragma once
// Finds a running updater and shows its window, or starts it. The updater is a
// separate program in the folder "AutoUpdate" beside ours; the program never waits for it.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qel::update {

struct RunningProcess {
  int pid = 0;
  std::string name;  // executable file name
};

// The running processes from a /proc-style folder (the root is a parameter for tests).
std::vector<RunningProcess> listProcesses(const std::filesystem::path& procRoot = "/proc");

// What the shell offers for the hand-over; the GUI supplies the window part.
struct UpdaterHost {
  std::function<std::vector<RunningProcess>()> processes = [] { return listProcesses(); };
  // Finds the updater's window (class "CQelMainWnd", title "AutoUpdate") and shows
  // it, restored when minimised. False when no such window exists.
  std::function<bool()> showUpdaterWindow = [] { return false; };
  // Starts a program without waiting for it; true on success.
  std::function<bool(const std::filesystem::path&)> startProgram;
};

enum class UpdaterOutcome { WindowShown, RunningWithoutWindow, Started, StartFailed };

// The executable name on this platform ("AutoUpdate", no ".exe").
inline constexpr const char* kUpdaterName = "AutoUpdate";

UpdaterOutcome StartOrShowUpdater(const std::filesystem::path& programFolder, const UpdaterHost& host);

// Starts a program detached from ours (fork/exec); true when it could be started.
bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments = {});

}  // namespace qel::update
