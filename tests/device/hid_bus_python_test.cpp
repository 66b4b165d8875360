// The bus contract is language-neutral: a device written in a few lines of
// Python, from the documentation alone, works with the program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "device/bus_test_peer.h"
#include "device/hid_bus.h"
#include "support/temp_dir.h"

extern char** environ;

namespace qel::hid {
namespace {

// Runs python3 with a script and its arguments; reads the first line it prints.
class PythonProcess {
 public:
  // Both pipe ends are close-on-exec; dup2 gives the child a copy of the write end as its stdout
  // that survives exec. If pipe2 fails, pid_ stays -1 and started() is false.
  explicit PythonProcess(std::vector<std::string> arguments) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    output_.reset(fds[0]);
    UniqueFd writeEnd(fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    arguments.insert(arguments.begin(), "python3");
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawnp searches PATH for python3. Any spawn failure is folded into pid_ -1.
    if (::posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~PythonProcess() { stop(); }

  bool started() const { return pid_ > 0; }
  // Reads one byte at a time until a newline, EOF, a read error or a poll wait longer than
  // test::kDeadline. Whatever was collected is returned, so a silent child gives an empty or
  // partial line.
  std::string readLine() {
    std::string line;
    char c = 0;
    pollfd pfd{output_.get(), POLLIN, 0};
    while (::poll(&pfd, 1, static_cast<int>(std::chrono::milliseconds(test::kDeadline).count())) > 0 &&
           ::read(output_.get(), &c, 1) == 1 && c != '\n') {
      line.push_back(c);
    }
    return line;
  }
  // SIGTERM; true when it exited normally with status 0.
  bool stop() {
    if (pid_ <= 0) return false;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child killed by the signal itself is not WIFEXITED, so stop() is true only if the script
    // handles SIGTERM and exits with status 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = -1;
  UniqueFd output_;
};

// The script gets the bus folder as its argument. The test waits for its "ready" line before
// enumerating.
TEST(BusPythonDevice, MinimalDeviceWorksWithTheProgram) {
  test::TempDir dir;
  BusBackend backend(dir.path());
  PythonProcess device({(test::sourceDir() / "tests/device/data/minimal_device.py").string(), dir.path().string()});
  ASSERT_TRUE(device.started()) << "python3 is needed for this test";
  ASSERT_EQ(device.readLine(), "ready");

  const auto found = backend.enumerate();
  ASSERT_EQ(found.size(), 1u);
  const auto& info = found[0];
  EXPECT_EQ(info.path, "\\\\?\\HID#VID_1234&PID_5678&MI_00&COL_01#py");
  EXPECT_EQ(info.vendorId, 0x1234);
  EXPECT_EQ(info.productId, 0x5678);
  EXPECT_EQ(info.product, u"Python Board");
  EXPECT_EQ(info.usagePage, 0xFF00);
  EXPECT_EQ(info.usage, 1);

  auto writer = backend.open(info.path, Access::Write);
  ASSERT_TRUE(writer);
  std::vector<std::uint8_t> report(41, 0x5A);
  report[0] = 6;
  EXPECT_TRUE(writer->setFeature(report));
  std::vector<std::uint8_t> buffer(41, 0);
  buffer[0] = 6;
  ASSERT_EQ(writer->getFeature(buffer), 41);
  EXPECT_EQ(buffer, report);

  auto reader = backend.open(info.path, Access::Read);
  ASSERT_TRUE(reader);
  std::vector<std::uint8_t> input(64);
  ASSERT_EQ(reader->read(input), 64);
  EXPECT_EQ(std::vector(input.begin(), input.begin() + 4), (std::vector<std::uint8_t>{5, 1, 2, 3}));

  EXPECT_TRUE(device.stop());
  // Once the device has stopped, the reader's read fails and the folder lists nothing.
  EXPECT_EQ(reader->read(input), -1);
  EXPECT_TRUE(backend.enumerate().empty());
}

}  // namespace
}  // namespace qel::hid
