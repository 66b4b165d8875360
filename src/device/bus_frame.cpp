/*
 * Implements the bus wire. encodeFrame and FrameDecoder turn frames into bytes and back. readFrame
 * feeds a decoder from a socket until a frame, the stop signal or an end arrives, and sendFrame
 * writes one whole frame within a single deadline. connectUnix and listenUnix make non-blocking
 * UNIX stream sockets through makeAddress, which handles paths too long for sockaddr_un.
 */
#include "device/bus_frame.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

namespace qel::bus {
namespace {

std::string errnoText(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// A socket address for `path`. Paths longer than sun_path go through the folder's
// descriptor under /proc/self/fd, which Linux resolves like the folder itself.
struct UnixAddress {
  sockaddr_un addr{};
  UniqueFd folder;  // keeps the /proc path valid while the address is used
};

// The >= comparisons leave room for the terminating NUL. A long path becomes, for example,
// /proc/self/fd/7/bus.sock, which fits whatever the folder's length; only a file name that is
// itself too long still fails.
std::optional<UnixAddress> makeAddress(const std::filesystem::path& path, std::string* error) {
  UnixAddress result;
  result.addr.sun_family = AF_UNIX;
  std::string text = path.string();
  if (text.size() >= sizeof(result.addr.sun_path)) {
    // O_PATH opens the folder only as a reference for the /proc name, without reading it.
    result.folder.reset(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!result.folder.valid()) {
      setError(error, errnoText("cannot open folder " + path.parent_path().string()));
      return std::nullopt;
    }
    text = "/proc/self/fd/" + std::to_string(result.folder.get()) + "/" + path.filename().string();
    if (text.size() >= sizeof(result.addr.sun_path)) {
      setError(error, "socket name too long: " + path.filename().string());
      return std::nullopt;
    }
  }
  // Copies size+1 bytes to include the NUL; the rest of sun_path is already zero.
  std::memcpy(result.addr.sun_path, text.c_str(), text.size() + 1);
  return result;
}

int pollTimeoutMs(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  // Rounds up so poll does not wake just before the deadline and spin. With 0.4 ms left, the count
  // truncates to 0 and poll waits 1 ms. A passed deadline gives 0, which makes poll check and
  // return at once.
  return left < 0 ? 0 : static_cast<int>(left) + 1;
}

}  // namespace

// Type 'I' with a 5-byte payload gives 'I', 0x05, 0x00 and the 5 bytes, 8 in all. The kMaxPayload
// limit keeps the length within 16 bits.
std::vector<std::uint8_t> encodeFrame(char type, std::span<const std::uint8_t> payload) {
  if (payload.size() > kMaxPayload) return {};
  std::vector<std::uint8_t> frame;
  frame.reserve(kHeaderSize + payload.size());
  frame.push_back(static_cast<std::uint8_t>(type));
  appendLe16(frame, static_cast<std::uint16_t>(payload.size()));
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

void FrameDecoder::append(std::span<const std::uint8_t> bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

FrameDecoder::Result FrameDecoder::next(Frame& out) {
  if (buffer_.empty()) return Result::NeedMore;
  const char type = static_cast<char>(buffer_[0]);
  // The type is checked on the first byte, before the header is complete, so a stray byte is
  // refused at once. A byte 0x7F, for example, is logged as unknown frame type 0x7F.
  if (accepted_.find(type) == std::string::npos) {
    error_ = "unknown frame type 0x" + std::string(1, "0123456789ABCDEF"[buffer_[0] >> 4]) +
             std::string(1, "0123456789ABCDEF"[buffer_[0] & 15]);
    return Result::UnknownType;
  }
  if (buffer_.size() < kHeaderSize) return Result::NeedMore;
  const std::size_t length = readLe16(std::span(buffer_).subspan(1, 2));
  // The announced length is refused before any payload is buffered for it.
  if (length > kMaxPayload) {
    error_ = "frame '" + std::string(1, type) + "' announces " + std::to_string(length) + " bytes";
    return Result::TooLong;
  }
  if (buffer_.size() < kHeaderSize + length) return Result::NeedMore;
  out.type = type;
  out.payload.assign(buffer_.begin() + kHeaderSize,
                     buffer_.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + length));
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + length));
  return Result::Frame;
}

ReadStatus readFrame(int fd, const WakeSignal& stop, FrameDecoder& decoder, Frame& out) {
  // Large enough to take one maximal frame per recv.
  std::uint8_t chunk[kHeaderSize + kMaxPayload];
  for (;;) {
    // The decoder is tried first, so frames already buffered by an earlier recv come out without
    // polling.
    switch (decoder.next(out)) {
      case FrameDecoder::Result::Frame:
        return ReadStatus::Frame;
      case FrameDecoder::Result::UnknownType:
      case FrameDecoder::Result::TooLong:
        return ReadStatus::Malformed;
      case FrameDecoder::Result::NeedMore:
        break;
    }
    pollfd fds[2] = {{stop.fd(), POLLIN, 0}, {fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return ReadStatus::Failed;
    }
    // The stop signal is tested before the socket, so a stop wins even when data is waiting.
    if (fds[0].revents & POLLIN) return ReadStatus::Stopped;
    // A hang-up or error on the socket sets revents, and the recv below then reports it.
    if (fds[1].revents == 0) continue;
    const auto got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got == 0) return ReadStatus::PeerClosed;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      // A reset by the peer counts as a close, not a failure.
      return errno == ECONNRESET ? ReadStatus::PeerClosed : ReadStatus::Failed;
    }
    decoder.append(std::span(chunk, static_cast<std::size_t>(got)));
  }
}

bool sendFrame(int fd, char type, std::span<const std::uint8_t> payload) {
  const auto frame = encodeFrame(type, payload);
  if (frame.empty()) return false;
  // One deadline covers the whole frame, however many partial sends it takes.
  const auto deadline = std::chrono::steady_clock::now() + kReplyTimeout;
  std::size_t sent = 0;
  while (sent < frame.size()) {
    const auto n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd pfd{fd, POLLOUT, 0};
    const int ready = ::poll(&pfd, 1, pollTimeoutMs(deadline));
    // A timeout or a poll error other than EINTR fails; EINTR loops back to send again.
    if (ready == 0 || (ready < 0 && errno != EINTR)) return false;
    if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
  }
  return true;
}

UniqueFd connectUnix(const std::filesystem::path& socketPath, std::string* error) {
  auto address = makeAddress(socketPath, error);
  if (!address) return {};
  // Non-blocking so connect returns at once. The descriptor stays non-blocking, which readFrame
  // and sendFrame allow for with MSG_DONTWAIT and poll.
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) {
    setError(error, errnoText("socket"));
    return {};
  }
  // Connecting a UNIX socket never waits for the peer; a full backlog gives EAGAIN.
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address->addr), sizeof address->addr) != 0) {
    setError(error, errnoText("connect " + socketPath.string()));
    return {};
  }
  return fd;
}

UniqueFd listenUnix(const std::filesystem::path& socketPath, std::string* error) {
  static std::atomic<unsigned> counter{0};
  // The pid and counter make the temporary name unique per process and call, for example
  // .1234-0.sock.tmp. It lies in the target folder, so the rename stays on one filesystem.
  const auto temporary = socketPath.parent_path() /
                         ("." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".sock.tmp");
  auto address = makeAddress(temporary, error);
  if (!address) return {};
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) {
    setError(error, errnoText("socket"));
    return {};
  }
  ::unlink(temporary.c_str());
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address->addr), sizeof address->addr) != 0) {
    setError(error, errnoText("bind " + temporary.string()));
    return {};
  }
  // rename replaces any file at socketPath in one step, so clients never see the name missing or
  // unbound.
  if (::listen(fd.get(), 16) != 0 || ::rename(temporary.c_str(), socketPath.c_str()) != 0) {
    setError(error, errnoText("listen on " + socketPath.string()));
    ::unlink(temporary.c_str());
    return {};
  }
  return fd;
}

void appendLe16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

std::uint16_t readLe16(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t readLe32(std::span<const std::uint8_t> bytes) {
  // Each byte is widened to 32 bits before shifting, so a byte 3 of 0x80 does not shift into an
  // int's sign bit.
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

}  // namespace qel::bus
