/*
 * Finds a running updater by scanning a /proc-style folder and asks the host to bring its window
 * forward, or else starts the updater from the "AutoUpdate" folder beside the program.
 * listProcesses is the default source for UpdaterHost::processes. StartOrShowUpdater uses only the
 * host's callbacks. startDetached is its fallback when the host gives no startProgram. The started
 * program runs in its own session, and a detached thread reaps it, so the caller never blocks on
 * it.
 */
#include "update/updater_launcher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <system_error>
#include <thread>

#include "platform/debug_log.h"

// The process environment, passed unchanged to the spawned program by posix_spawn.
extern char** environ;

namespace qel::update {

std::vector<RunningProcess> listProcesses(const std::filesystem::path& procRoot) {
  std::vector<RunningProcess> processes;
  std::error_code ec;
  // The error_code overloads end the loop instead of throwing, so an unreadable root yields an
  // empty list rather than an exception.
  for (std::filesystem::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = it->path().filename().string();
    // Only all-digit entries are process folders; the check also keeps std::stoi from seeing
    // letters.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    RunningProcess process;
    process.pid = std::stoi(name);
    // The executable's own name; "comm" (cut to 15 characters) when the link is not readable.
    std::error_code linkError;
    // The link target's last component, e.g. "/opt/qel/AutoUpdate/AutoUpdate" gives "AutoUpdate",
    // the form compared with kUpdaterName.
    const auto exe = std::filesystem::read_symlink(it->path() / "exe", linkError);
    if (!linkError) {
      process.name = exe.filename().string();
    } else {
      std::ifstream comm(it->path() / "comm");
      std::getline(comm, process.name);
    }
    // A process whose name could be read neither way is left out.
    if (!process.name.empty()) processes.push_back(std::move(process));
  }
  return processes;
}

UpdaterOutcome StartOrShowUpdater(const std::filesystem::path& programFolder, const UpdaterHost& host) {
  for (const auto& process : host.processes()) {
    if (process.name != kUpdaterName || process.pid <= 0) continue;
    // The window may not exist yet right after the updater started: look twice.
    if (host.showUpdaterWindow() || host.showUpdaterWindow()) return UpdaterOutcome::WindowShown;
    return UpdaterOutcome::RunningWithoutWindow;
  }
  const auto program = programFolder / "AutoUpdate" / kUpdaterName;
  // An empty startProgram falls back to startDetached with no arguments.
  const bool started = host.startProgram ? host.startProgram(program) : startDetached(program);
  if (!started) debugLog("updater: cannot start " + program.string());
  return started ? UpdaterOutcome::Started : UpdaterOutcome::StartFailed;
}

bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  // Checked first, so a missing or non-executable updater returns false without trying to spawn.
  if (::access(program.c_str(), X_OK) != 0) return false;
  // argv[0] is the program path. The strings live in storage so the char* pointers in argv stay
  // valid through posix_spawn, and argv ends with nullptr.
  std::vector<std::string> storage{program.string()};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A new session keeps the updater from being tied to this program's session.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  // A nonzero result means no child was created, so there is nothing to reap.
  if (rc != 0) return false;
  // Reap the child when it ends so that it never lingers as a zombie.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace qel::update
