/*
 * Starts qel-vdev as a child with pipes on its standard input and output, sends it one command
 * line at a time and reads one answer line back, and ends it with SIGTERM, then SIGKILL once a
 * deadline passes. Output read past the first newline stays in buffered_ for the next command.
 * waitForSockets watches a folder with inotify until enough entries with a given name fragment
 * exist.
 */
#include "support/vdev_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "support/temp_dir.h"

extern char** environ;

namespace qel::test {

std::filesystem::path VdevProcess::program() { return binaryDir() / "bin" / "qel-vdev"; }

VdevProcess::VdevProcess(const std::vector<std::string>& arguments) {
  int in[2], out[2];
  // Both pipes are close-on-exec; the dup2 actions give the child copies without that flag on its
  // standard input and output, so it keeps no other pipe end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // argv points into the strings held by storage, so storage must outlive the spawn call.
  std::vector<std::string> storage{program().string()};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = ::posix_spawn(&pid_, storage[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // The parent keeps the write end of the child's input and the read end of its output; its copies
  // of the other ends are closed above, so the child's exit gives end-of-file on fromChild_.
  toChild_ = in[1];
  fromChild_ = out[0];
  // pid_ is reset to -1 so no process counts as started.
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + storage[0]);
  }
}

VdevProcess::~VdevProcess() {
  stop();
  if (toChild_ >= 0) ::close(toChild_);
  if (fromChild_ >= 0) ::close(fromChild_);
}

// Returns nullopt when no child runs, the write is short, the deadline passes without a full line,
// or the child's output ends.
std::optional<std::string> VdevProcess::command(const std::string& line, std::chrono::milliseconds deadline) {
  if (pid_ <= 0) return std::nullopt;
  const std::string text = line + "\n";
  if (::write(toChild_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return std::nullopt;
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (true) {
    const auto newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      auto answer = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return answer;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fd{fromChild_, POLLIN, 0};
    // A poll that times out or fails loops back, where the remaining time reads zero or less and
    // ends the wait.
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(fromChild_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    buffered_.append(buffer, static_cast<std::size_t>(n));
  }
}

int VdevProcess::stop(std::chrono::milliseconds deadline) {
  if (pid_ <= 0) return -1;
  // Wait on the process itself (a pidfd turns readable when it ends).
  const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  ::kill(pid_, SIGTERM);
  int status = 0;
  if (pidFd >= 0) {
    pollfd p{pidFd, POLLIN, 0};
    const bool ended = ::poll(&p, 1, static_cast<int>(deadline.count())) > 0;
    ::close(pidFd);
    // A normal exit gives its exit code, a death by signal gives -1, and a child not ended in time
    // falls through to SIGKILL.
    if (ended && ::waitpid(pid_, &status, 0) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return -1;
}

bool waitForSockets(const std::filesystem::path& folder, const std::string& fragment, std::size_t count,
                    std::chrono::milliseconds deadline) {
  const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  // The folder is created first so the watch can be added before any device makes its entries.
  std::filesystem::create_directories(folder);
  ::inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM);
  const auto end = std::chrono::steady_clock::now() + deadline;
  bool found = false;
  while (true) {
    std::size_t matching = 0;
    std::error_code ec;
    // Counts entries whose name contains fragment, retaken after each batch of events, so entries
    // made before the watch count too.
    for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
      if (item.path().filename().string().find(fragment) != std::string::npos) ++matching;
    }
    if (matching >= count) {
      found = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) > 0) {
      char buffer[4096];
      // Drains every pending event; their contents are not used, only that the folder changed, and
      // the nonblocking fd ends the loop.
      while (::read(fd, buffer, sizeof buffer) > 0) {
      }
    }
  }
  ::close(fd);
  return found;
}

}  // namespace qel::test
