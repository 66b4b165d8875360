/*
 * Enforces one running copy per user and name with an advisory flock on a lock file and a Unix
 * stream socket beside it. The constructor turns the name into a file stem, checks the folder and
 * tries the lock without blocking. The holder binds the socket and starts a thread whose serve()
 * loop takes one client at a time; it answers a "show" line with "ok" and then calls the handler.
 * A copy that cannot get the lock connects instead and sends "show". State owns every descriptor
 * and the thread, and its destructor stops the thread through an eventfd before it removes the
 * socket and releases the lock.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "platform/debug_log.h"

namespace qel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A changed or over-long stem is cut to this many characters before the 17-character hash suffix
// is added, so such a stem is at most 57 characters.
constexpr std::size_t kStemPrefix = 40;
// The connect retries and the wait for "ok" each get their own two seconds, so requestShow can
// take about four seconds in all.
constexpr auto kConnectPatience = std::chrono::seconds(2);
constexpr auto kReplyPatience = std::chrono::seconds(2);
// How long the listener thread waits for a client's request line; no other client is served
// meanwhile.
constexpr int kRequestPatienceMs = 1000;

// Owns one descriptor and closes it on destruction or reset, with -1 meaning empty; being
// move-only, each descriptor has a single owner.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

std::string errnoText() { return std::strerror(errno); }

// Folds each byte in by xor then multiply, so the result depends on every byte and its position;
// here it keeps changed stems of different names distinct.
std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// Creates the folder when missing; refuses one that others could enter or replace.
bool preparePrivateFolder(const fs::path& folder) {
  // The 0700 mode still passes through the umask; an existing folder (EEXIST) goes on to the
  // checks below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    debugLog("single instance: cannot create " + folder.string() + ": " + errnoText());
    return false;
  }
  struct stat info {};
  // lstat rather than stat, so a symbolic link in the folder's place is refused rather than
  // followed; any group or other permission bit fails the 077 mask.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 077) != 0) {
    debugLog("single instance: " + folder.string() + " is not a private folder of this user");
    return false;
  }
  return true;
}

std::optional<sockaddr_un> socketAddress(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const auto& text = path.native();
  // sun_path must also hold the terminating NUL, so a path exactly as long as the array is refused
  // too.
  if (text.size() >= sizeof address.sun_path) {
    debugLog("single instance: socket path too long: " + text);
    return std::nullopt;
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Clamped at 0 because a negative poll timeout would wait forever; at 0, poll only checks once
  // and readLine gives up.
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads one line (without its end) of at most 64 bytes, or gives up at the deadline.
std::optional<std::string> readLine(int fd, Clock::time_point deadline) {
  std::string line;
  // A line that reaches 64 bytes without a newline fails, just like a timeout or the peer closing
  // (read returning 0).
  while (line.size() < 64) {
    pollfd wait{fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, millisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
  return std::nullopt;
}

bool sendText(int fd, std::string_view text) {
  while (!text.empty()) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE;
    // partial sends loop until every byte is out.
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The running copy may hold the lock a moment before it listens: keep trying briefly.
bool requestShow(const fs::path& socketPath) {
  const auto address = socketAddress(socketPath);
  if (!address) return false;
  const auto connectDeadline = Clock::now() + kConnectPatience;
  Fd socket;
  while (true) {
    // A fresh socket for each attempt; reset closes the one that failed to connect.
    socket.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) {
      debugLog("single instance: socket: " + errnoText());
      return false;
    }
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) break;
    // These errors mean the socket file is absent or nobody accepts yet; any other error, or the
    // deadline, ends the attempt.
    const bool notYet = errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN;
    if (!notYet || Clock::now() >= connectDeadline) {
      debugLog("single instance: cannot reach the running copy at " + socketPath.string() + ": " + errnoText());
      return false;
    }
    ::poll(nullptr, 0, 20);
  }
  if (!sendText(socket.get(), "show\n")) return false;
  const auto reply = readLine(socket.get(), Clock::now() + kReplyPatience);
  // Only the exact reply line "ok" counts; a timeout, a closed connection or any other text gives
  // false.
  return reply && *reply == "ok";
}

}  // namespace

fs::path defaultRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute XDG_RUNTIME_DIR is used; the fallback carries the real user id, e.g.
  // /tmp/qel-1000 for uid 1000.
  if (runtime && runtime[0] == '/') return runtime;
  return "/tmp/qel-" + std::to_string(::getuid());
}

std::string instanceFileStem(std::string_view instanceName) {
  std::string stem;
  bool changed = false;
  // Each byte outside the allowed set becomes '_', so one multi-byte UTF-8 character becomes
  // several underscores; "my app" becomes "my_app" and then gets the hash suffix.
  for (const char c : instanceName) {
    const bool safe =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    stem += safe ? c : '_';
    changed = changed || !safe;
  }
  // A leading dot is replaced, so the stem can be neither "." nor ".." nor a hidden file.
  if (!stem.empty() && stem.front() == '.') {
    stem.front() = '_';
    changed = true;
  }
  // A clean name of up to 40 characters stays as it is; otherwise at most 40 characters remain and
  // snprintf appends '-' and 16 hex digits of the unmodified name's hash.
  if (changed || stem.size() > kStemPrefix) {
    if (stem.size() > kStemPrefix) stem.resize(kStemPrefix);
    char hash[20];
    std::snprintf(hash, sizeof hash, "-%016llx", static_cast<unsigned long long>(fnv1a(instanceName)));
    stem += hash;
  }
  return stem;
}

// Everything the listener thread touches, behind a pointer so its address stays fixed for the
// lambda that captures this. primary starts true, so each early return in the constructor leaves a
// copy that runs alone.
struct SingleInstance::State {
  bool primary = true;
  bool delivered = false;
  ShowHandler onShow;
  Fd lock;
  Fd listener;
  Fd wake;
  fs::path socketPath;
  bool ownsSocket = false;
  std::thread thread;

  ~State() {
    if (thread.joinable()) {
      const std::uint64_t one = 1;
      // Writing to the eventfd wakes serve()'s poll, which then returns; the join comes before
      // listener closes, so the thread never polls a closed descriptor.
      [[maybe_unused]] const auto ignored = ::write(wake.get(), &one, sizeof one);
      thread.join();
    }
    listener.reset();
    // The socket goes before the lock, so a copy that takes the lock next finds no
    // socket of ours to lose.
    if (ownsSocket) ::unlink(socketPath.c_str());
  }

  void listen() {
    const auto address = socketAddress(socketPath);
    if (!address) return;
    // The lock is ours, so a socket file left here belongs to a copy that has ended.
    ::unlink(socketPath.c_str());
    Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    Fd event(::eventfd(0, EFD_CLOEXEC));
    if (!socket || !event || ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
      debugLog("single instance: cannot listen at " + socketPath.string() + ": " + errnoText());
      return;
    }
    // Set right after bind, so the destructor removes the socket file even when listen() fails
    // next.
    ownsSocket = true;
    if (::listen(socket.get(), 8) != 0) {
      debugLog("single instance: cannot listen at " + socketPath.string() + ": " + errnoText());
      return;
    }
    listener = std::move(socket);
    wake = std::move(event);
    // Started only once listener and wake hold their descriptors, because serve() reads them; if
    // any earlier step failed, no thread runs and the copy stays primary without a socket.
    thread = std::thread([this] { serve(); });
  }

  void serve() {
    while (true) {
      pollfd waits[2] = {{listener.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
      const int ready = ::poll(waits, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) {
        debugLog("single instance: poll: " + errnoText());
        return;
      }
      // The wake descriptor is checked first, so shutdown wins over a waiting client.
      if (waits[1].revents != 0) return;
      if ((waits[0].revents & POLLIN) == 0) continue;
      // The accepted descriptor closes when client leaves scope at the end of each iteration.
      Fd client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (client) answer(client.get());
    }
  }

  void answer(int client) {
    const auto request = readLine(client, Clock::now() + std::chrono::milliseconds(kRequestPatienceMs));
    if (!request || *request != "show") {
      debugLog("single instance: ignored a request that is not \"show\"");
      return;
    }
    // "ok" goes out before the handler runs, so the requesting copy does not wait on the handler.
    sendText(client, "ok\n");
    if (!onShow) return;
    // An exception escaping the thread function would end the process through std::terminate,
    // hence both catches.
    try {
      onShow();
    } catch (const std::exception& e) {
      debugLog(std::string("single instance: show handler failed: ") + e.what());
    } catch (...) {
      debugLog("single instance: show handler failed");
    }
  }
};

SingleInstance::SingleInstance(std::string_view instanceName, ShowHandler onShow, fs::path runtimeFolder)
    : state_(std::make_unique<State>()) {
  state_->onShow = std::move(onShow);
  const auto stem = instanceFileStem(instanceName);
  // Only an empty name gives an empty stem, since every character maps to at least one.
  if (stem.empty()) {
    debugLog("single instance: no instance name; not enforcing a single copy");
    return;
  }
  const auto folder = runtimeFolder.empty() ? defaultRuntimeFolder() : std::move(runtimeFolder);
  if (!preparePrivateFolder(folder)) return;
  const auto lockPath = folder / (stem + ".lock");
  state_->socketPath = folder / (stem + ".sock");
  // O_NOFOLLOW refuses a symbolic link at the lock path; the file remains after exit, and only the
  // lock on it ends.
  Fd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) {
    debugLog("single instance: cannot create " + lockPath.string() + ": " + errnoText());
    return;
  }
  int locked = 0;
  // Non-blocking attempt, repeated only when a signal interrupts it.
  do {
    locked = ::flock(lock.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    // EWOULDBLOCK means another process holds the lock; any other failure leaves this copy
    // primary.
    if (errno != EWOULDBLOCK) {
      debugLog("single instance: cannot lock " + lockPath.string() + ": " + errnoText());
      return;
    }
    state_->primary = false;
    state_->delivered = requestShow(state_->socketPath);
    return;
  }
  // The flock lasts while this descriptor stays open in State, that is, for the object's lifetime.
  state_->lock = std::move(lock);
  state_->listen();
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isPrimary() const { return state_->primary; }
bool SingleInstance::showRequestDelivered() const { return state_->delivered; }

}  // namespace qel
