/*
 * Checks that only one SingleInstance per name and runtime folder is primary, and that each later
 * copy, in the same process or a forked one, reaches the primary so that its show handler runs.
 * ShowRecorder counts handler calls under a mutex and lets a test wait for a count, because the
 * handler runs on the instance's own thread. The name tests pin instanceFileStem to short,
 * distinct stems that cannot leave the folder, and defaultRuntimeFolder to XDG_RUNTIME_DIR with a
 * per-user /tmp fallback. Other tests cover a leftover socket file, a held lock with no listener,
 * unusable folders and forked processes on either side.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Counts "show" requests and lets a test wait for them.
class ShowRecorder {
 public:
  // The closure captures this, so the recorder must outlive every instance given the handler. Each
  // call bumps the count, notes the calling thread and wakes any waiter.
  SingleInstance::ShowHandler handler() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++count_;
      threadId_ = std::this_thread::get_id();
      changed_.notify_all();
    };
  }
  // Gives up after ten seconds, so a lost request fails the test instead of hanging it; true once
  // the count reaches at least count.
  bool waitFor(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return count_ >= count; });
  }
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  std::thread::id threadId() {
    std::lock_guard lock(mutex_);
    return threadId_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
  std::thread::id threadId_;
};

TEST(SingleInstanceName, StemsCannotLeaveTheFolderAndStayDistinct) {
  // The names include path escapes, "a/b" beside "a_b", two long runs that differ only past 64
  // characters, non-ASCII text and an embedded NUL. The set size must match the name count, so no
  // two may share a stem.
  const std::vector<std::string> names = {"CQelMainWnd",
                                          "../../etc/passwd",
                                          "a/b",
                                          "a_b",
                                          "..",
                                          ".hidden",
                                          std::string(300, 'x'),
                                          std::string(301, 'x'),
                                          "中文",
                                          "with space",
                                          std::string("nul\0inside", 10)};
  std::set<std::string> stems;
  for (const auto& name : names) {
    const auto stem = instanceFileStem(name);
    SCOPED_TRACE(name);
    ASSERT_FALSE(stem.empty());
    EXPECT_LE(stem.size(), 64u);
    EXPECT_NE(stem.front(), '.');
    for (const char c : stem) {
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') << stem;
    }
    stems.insert(stem);
  }
  EXPECT_EQ(stems.size(), names.size());
  EXPECT_EQ(instanceFileStem("CQelMainWnd"), "CQelMainWnd");
  // An empty name gives an empty stem, the one case the non-empty rule above leaves out.
  EXPECT_EQ(instanceFileStem(""), "");
}

TEST(SingleInstanceName, RuntimeFolderComesFromTheEnvironment) {
  // Kept so the end of the test can restore the variable; if it was unset before, it stays unset.
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string previous = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  EXPECT_EQ(defaultRuntimeFolder(), "/run/user/4242");
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(defaultRuntimeFolder(), "/tmp/qel-" + std::to_string(::getuid()));
  if (saved) ::setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
}

TEST(SingleInstance, SecondCopyInTheSameProcessAsksTheFirstToShow) {
  test::TempDir dir;
  ShowRecorder shown;
  SingleInstance first("CQelMainWnd", shown.handler(), dir.path());
  ASSERT_TRUE(first.isPrimary());
  {
    // Only the primary is ever asked to show, so this handler must never run.
    SingleInstance second(
        "CQelMainWnd", [] { ADD_FAILURE() << "the later copy was asked to show"; }, dir.path());
    EXPECT_FALSE(second.isPrimary());
    // Delivery is reported at once, but the handler call comes later, which is why the wait below
    // follows.
    EXPECT_TRUE(second.showRequestDelivered());
  }
  ASSERT_TRUE(shown.waitFor(1));
  // The handler runs on the instance's own thread; the GUI must pass it on.
  EXPECT_NE(shown.threadId(), std::this_thread::get_id());

  // An empty handler is accepted. The first copy still listens after the second is gone, so the
  // count reaches 2.
  SingleInstance third("CQelMainWnd", {}, dir.path());
  EXPECT_FALSE(third.isPrimary());
  ASSERT_TRUE(shown.waitFor(2));
}

TEST(SingleInstance, DifferentNamesDoNotMeet) {
  test::TempDir dir;
  SingleInstance a("First", {}, dir.path());
  SingleInstance b("Second", {}, dir.path());
  EXPECT_TRUE(a.isPrimary());
  EXPECT_TRUE(b.isPrimary());
}

TEST(SingleInstance, NameIsFreeAgainWhenTheFirstCopyEnds) {
  test::TempDir dir;
  { SingleInstance first("CQelMainWnd", {}, dir.path()); }
  ShowRecorder shown;
  SingleInstance next("CQelMainWnd", shown.handler(), dir.path());
  ASSERT_TRUE(next.isPrimary());
  SingleInstance later("CQelMainWnd", {}, dir.path());
  EXPECT_FALSE(later.isPrimary());
  EXPECT_TRUE(later.showRequestDelivered());
  EXPECT_TRUE(shown.waitFor(1));
}

TEST(SingleInstance, StaleSocketFileIsReplaced) {
  test::TempDir dir;
  // A plain file at the socket path must not stop the primary from listening; the second copy
  // still gets through.
  dir.write(instanceFileStem("CQelMainWnd") + ".sock", "left over");
  ShowRecorder shown;
  SingleInstance first("CQelMainWnd", shown.handler(), dir.path());
  ASSERT_TRUE(first.isPrimary());
  SingleInstance second("CQelMainWnd", {}, dir.path());
  EXPECT_TRUE(second.showRequestDelivered());
  EXPECT_TRUE(shown.waitFor(1));
}

TEST(SingleInstance, HostileNameStaysInsideTheFolder) {
  test::TempDir dir;
  // Owner-only access makes the folder usable. The only entry beside it must still be "run", so
  // "../escaped" created nothing outside.
  fs::create_directory(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
  SingleInstance first("../escaped", {}, dir / "run");
  EXPECT_TRUE(first.isPrimary());
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename(), "run");
  }
  SingleInstance second("../escaped", {}, dir / "run");
  EXPECT_FALSE(second.isPrimary());
}

TEST(SingleInstance, RunningCopyThatCannotBeReachedIsGivenUpOn) {
  test::TempDir dir;
  // A copy that holds the lock but never listens.
  const auto lockPath = dir / (instanceFileStem("CQelMainWnd") + ".lock");
  // flock locks on separate open files conflict even within one process, so the second copy finds
  // a holder with no socket: it is not primary, and the request fails instead of waiting.
  const int held = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  SingleInstance second("CQelMainWnd", {}, dir.path());
  EXPECT_FALSE(second.isPrimary());
  EXPECT_FALSE(second.showRequestDelivered());
  ::close(held);
}

TEST(SingleInstance, UnusableFolderStartsAsIfAlone) {
  test::TempDir dir;
  // A regular file, a folder open to everyone, and a path under a missing parent; in each one both
  // copies report primary, so such a folder never stops a start.
  const auto notAFolder = dir.write("file", "");
  fs::create_directory(dir / "open");
  fs::permissions(dir / "open", fs::perms::all, fs::perm_options::replace);
  for (const auto& folder : {notAFolder, dir / "open", dir / "missing/deeper"}) {
    SCOPED_TRACE(folder.string());
    SingleInstance first("CQelMainWnd", {}, folder);
    SingleInstance second("CQelMainWnd", {}, folder);
    EXPECT_TRUE(first.isPrimary());
    EXPECT_TRUE(second.isPrimary());
  }
  // Nothing may be created in the world-writable folder.
  EXPECT_TRUE(fs::is_empty(dir / "open"));
  SingleInstance unnamed("", {}, dir.path());
  EXPECT_TRUE(unnamed.isPrimary());
}

TEST(SingleInstance, CopyInAnotherProcessAsksTheFirstAndEnds) {
  test::TempDir dir;
  ShowRecorder shown;
  SingleInstance first("CQelMainWnd", shown.handler(), dir.path());
  ASSERT_TRUE(first.isPrimary());
  // The child uses _exit so it leaves without running the parent's destructors or exit handlers.
  // Its exit code is 0 only if it found the first copy and delivered the request.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The second start: it must find the first copy, reach it, and end.
    SingleInstance second("CQelMainWnd", {}, dir.path());
    ::_exit(!second.isPrimary() && second.showRequestDelivered() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(shown.waitFor(1));
}

TEST(SingleInstance, FirstCopyInAnotherProcessIsFound) {
  test::TempDir dir;
  // ready carries the child's 'p' or 's' to the parent. done keeps the child alive until the
  // parent closes its write end and the read sees end of file.
  int ready[2];
  int done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    std::mutex mutex;
    std::condition_variable changed;
    bool shownFlag = false;
    {
      // The child's primary waits up to ten seconds for the request before it is destroyed.
      SingleInstance first(
          "CQelMainWnd",
          [&] {
            std::lock_guard lock(mutex);
            shownFlag = true;
            changed.notify_all();
          },
          dir.path());
      const char state = first.isPrimary() ? 'p' : 's';
      [[maybe_unused]] auto w = ::write(ready[1], &state, 1);
      std::unique_lock lock(mutex);
      changed.wait_for(lock, std::chrono::seconds(10), [&] { return shownFlag; });
    }
    char unused = 0;
    [[maybe_unused]] auto r = ::read(done[0], &unused, 1);
    ::_exit(shownFlag ? 0 : 1);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char state = 0;
  // The second copy starts only after the child has reported, so the child's instance already
  // exists.
  ASSERT_EQ(::read(ready[0], &state, 1), 1);
  EXPECT_EQ(state, 'p');
  {
    SingleInstance second("CQelMainWnd", {}, dir.path());
    EXPECT_FALSE(second.isPrimary());
    EXPECT_TRUE(second.showRequestDelivered());
  }
  ::close(done[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(ready[0]);
}

}  // namespace
}  // namespace qel
