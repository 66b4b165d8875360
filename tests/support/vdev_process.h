#pragma once
// Runs the virtual device program build/bin/qel-vdev as a child process and talks
// to it over its standard input and output.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qel::test {

class VdevProcess {
 public:
  // Starts qel-vdev with these arguments (after the program name).
  explicit VdevProcess(const std::vector<std::string>& arguments);
  ~VdevProcess();
  VdevProcess(const VdevProcess&) = delete;
  VdevProcess& operator=(const VdevProcess&) = delete;

  bool running() const { return pid_ > 0; }
  // Sends one control command and returns its answer line; nullopt after the deadline.
  std::optional<std::string> command(const std::string& line,
                                     std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));
  // SIGTERM (an unplug) and wait; returns the exit status, -1 when it had to be killed.
  int stop(std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));

  static std::filesystem::path program();

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffered_;
};

// Waits until the folder holds at least count files whose names contain the fragment.
bool waitForSockets(const std::filesystem::path& folder, const std::string& fragment, std::size_t count,
                    std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));

}  // namespace qel::test
