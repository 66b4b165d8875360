#pragma once
// The device side of the command protocol, as a virtual keyboard or mouse keeps it.
//
// The device is a memory of regions addressed like the packets that fill them:
// a write of command c (bank b, address a, n bytes) stores the data at (c, b, a);
// the read request for c (c | 0x80, same bank, address and length) answers from
// the same place. Commands that configure a profile (keys, scroll entries, tables,
// colours, macros, lighting) are kept per onboard profile, the one chosen with
// command 2 / bank 2; stamps and power settings are kept once for the device.
// So every read of the command table answers with what the program last wrote.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace qel::sim {

enum class DeviceKind { Keyboard, Mouse };

// Misbehaviour on request, to test the program's handling of faulty devices.
struct Faults {
  int dropReplies = 0;             // the next N read requests get no ready reply
  bool zeroLengthForever = false;  // every reply has length 0
  int unplugAfterPackets = -1;     // the device goes away after N more packets (-1 never)
  bool garbageReplies = false;     // replies are random bytes
  // A slow device: the next slowReplies requests (sets and gets; -1 every one) are
  // answered only after replyDelayMs. The interface serving the memory waits.
  int slowReplies = 0;
  int replyDelayMs = 0;
  // Ready replies that answer something else: the command byte of another command,
  // or the input report's id instead of the feature report's.
  bool wrongCommand = false;
  bool wrongReportId = false;
};

class DeviceMemory {
 public:
  static constexpr std::size_t kReportSize = 41;
  static constexpr std::uint8_t kReportId = 6;
  static constexpr std::uint8_t kInputReportId = 5;
  static constexpr int kProfiles = 4;

  explicit DeviceMemory(DeviceKind kind);

  // A feature report from the program (report id first). False when refused.
  bool onSetFeature(std::span<const std::uint8_t> report);
  // The answer to a get-feature of the given report id; empty when it fails.
  std::vector<std::uint8_t> onGetFeature(std::uint8_t reportId, std::size_t maxLength);

  // Status of command 0x81: status byte, battery byte (bit 7 charging), third byte.
  void setStatus(std::uint8_t status, std::uint8_t battery, std::uint8_t third = 0);
  void setFaults(const Faults& faults);
  // True once an "unplug after N packets" fault has fired.
  bool unplugRequested() const;
  // The device is plugged in again after that unplug: it takes packets again, with
  // its memory as it was, and the fault is spent.
  void pluggedAgain();
  // Asleep, the device is as good as off: it takes packets without acting on them
  // and its replies are never ready. With forget, its memory is gone, so that it
  // wakes with the factory contents, as after a loss of power.
  void sleep(bool forget);
  void wake();
  bool asleep() const;

  // How long the interface waits before it answers the request at hand (counts one
  // slow reply off); zero when the device is not slow.
  std::chrono::milliseconds takeReplyDelay();

  // Bytes of a region; missing bytes read as 0.
  std::vector<std::uint8_t> read(std::uint8_t command, int profile, std::uint8_t bank, std::uint16_t address,
                                 std::size_t length) const;
  int currentProfile() const;
  std::uint16_t stamp(int profile) const;
  std::size_t packetCount() const;
  // Every packet received, as hex text, in order.
  std::vector<std::string> packetLog() const;

  // Everything the device holds, for tests and for "--dump".
  nlohmann::json dump() const;

 private:
  // Profile -1 holds the regions kept once for the device.
  using RegionKey = std::tuple<int, std::uint8_t, std::uint8_t>;  // profile, command, bank

  bool isPerProfile(std::uint8_t command) const;
  void store(std::uint8_t command, std::uint8_t bank, std::uint16_t address, std::span<const std::uint8_t> data);
  std::vector<std::uint8_t> answer(std::span<const std::uint8_t> request) const;
  std::vector<std::uint8_t> readLocked(std::uint8_t command, int profile, std::uint8_t bank, std::uint16_t address,
                                       std::size_t length) const;

  DeviceKind kind_;
  mutable std::mutex mutex_;
  std::map<RegionKey, std::vector<std::uint8_t>> regions_;
  std::vector<std::uint8_t> pendingReply_;  // 41 bytes, or empty when nothing was asked
  std::uint8_t status_[3] = {1, 0x50, 0};
  Faults faults_;
  bool unplugRequested_ = false;
  bool asleep_ = false;
  std::vector<std::string> packetLog_;
  std::uint32_t garbageSeed_ = 0x2545F491u;
};

}  // namespace qel::sim
