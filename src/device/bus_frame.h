#pragma once
// The wire of the virtual device bus, shared by the program and the device side:
// frames (type letter, 2-byte little-endian length, payload) over UNIX stream sockets.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/unique_fd.h"

namespace qel::bus {

inline constexpr std::size_t kHeaderSize = 3;
inline constexpr std::size_t kMaxPayload = 4096;
// How long either side waits for a peer that stops reading or answering.
inline constexpr std::chrono::milliseconds kReplyTimeout{1000};

// Frame types each side accepts; anything else closes the connection.
inline constexpr std::string_view kHidTypesToProgram = "ISGLN";
inline constexpr std::string_view kHidTypesToDevice = "ISGL";
inline constexpr std::string_view kBleTypesToProgram = "TCQE";
inline constexpr std::string_view kBleTypesToDevice = "TCQ";

struct Frame {
  char type = 0;
  std::vector<std::uint8_t> payload;
};

// Empty when the payload is longer than kMaxPayload.
std::vector<std::uint8_t> encodeFrame(char type, std::span<const std::uint8_t> payload);

// Cuts a byte stream into frames. After an error the stream is beyond repair:
// the connection must be closed.
class FrameDecoder {
 public:
  enum class Result { Frame, NeedMore, UnknownType, TooLong };

  explicit FrameDecoder(std::string_view acceptedTypes) : accepted_(acceptedTypes) {}
  void append(std::span<const std::uint8_t> bytes);
  Result next(Frame& out);
  // What was wrong with the last rejected frame, for the log.
  const std::string& error() const { return error_; }

 private:
  std::string accepted_;
  std::vector<std::uint8_t> buffer_;
  std::string error_;
};

enum class ReadStatus { Frame, PeerClosed, Stopped, Malformed, Failed };

// Blocks until a whole frame arrived, the peer closed, `stop` was raised or the
// socket failed. On Malformed, decoder.error() says why.
ReadStatus readFrame(int fd, const WakeSignal& stop, FrameDecoder& decoder, Frame& out);

// Sends one whole frame. Fails when the peer is gone, the payload is too long, or
// the peer has not taken the bytes within kReplyTimeout.
bool sendFrame(int fd, char type, std::span<const std::uint8_t> payload);

// Connects to a listening socket file without blocking on a full backlog.
// Returns an invalid fd when nobody listens there; `error` says why.
UniqueFd connectUnix(const std::filesystem::path& socketPath, std::string* error = nullptr);

// Binds and listens, then renames the socket into place, so that the file appears
// only once connections are accepted. Replaces a stale socket file of that name.
UniqueFd listenUnix(const std::filesystem::path& socketPath, std::string* error = nullptr);

// Little-endian helpers for payload fields.
void appendLe16(std::vector<std::uint8_t>& out, std::uint16_t value);
void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t value);
std::uint16_t readLe16(std::span<const std::uint8_t> bytes);  // bytes.size() >= 2
std::uint32_t readLe32(std::span<const std::uint8_t> bytes);  // bytes.size() >= 4

}  // namespace qel::bus
