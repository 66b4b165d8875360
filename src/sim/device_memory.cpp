/*
 * Keeps the virtual device's memory and answers the feature-report protocol. onSetFeature parses a
 * report made of an id byte, an 8-byte header and up to 32 data bytes. A write is stored into
 * regions_, and a read prepares pendingReply_, which onGetFeature hands back as altered by any
 * active faults. Regions are keyed by profile, command and bank. The profile comes from the
 * selector byte for per-profile commands and is -1 otherwise. Public methods take mutex_, while
 * store, answer and readLocked expect the caller to already hold it.
 */
#include "sim/device_memory.h"

#include <algorithm>
#include <cstdio>

#include "platform/text.h"

namespace qel::sim {
namespace {

// One id byte, plus the 8-byte header, plus at most 32 data bytes gives kReportSize, which is 41.
constexpr std::size_t kHeader = 8;
constexpr std::size_t kMaxData = 32;

}  // namespace

DeviceMemory::DeviceMemory(DeviceKind kind) : kind_(kind) {}

bool DeviceMemory::isPerProfile(std::uint8_t command) const {
  switch (command) {
    case 0x04:  // keys
    case 0x05:  // scroll entries / alternate keys
    case 0x06:  // tables (DPI levels)
    case 0x07:  // colours
    case 0x08:  // macro images
    case 0x09:  // lighting
    case 0x03:  // report rate
      return true;
    default:
      return false;
  }
}

int DeviceMemory::currentProfile() const {
  std::lock_guard lock(mutex_);
  // The selector is command 2, bank 2, address 0. A value of 4 or more reads as profile 0, as does
  // one never written.
  const auto bytes = readLocked(0x02, -1, 2, 0, 1);
  return bytes[0] < kProfiles ? bytes[0] : 0;
}

void DeviceMemory::store(std::uint8_t command, std::uint8_t bank, std::uint16_t address,
                         std::span<const std::uint8_t> data) {
  int profile = -1;
  if (isPerProfile(command)) {
    // This uses readLocked rather than currentProfile because the caller already holds mutex_,
    // which currentProfile would lock again.
    const auto selected = readLocked(0x02, -1, 2, 0, 1)[0];
    profile = selected < kProfiles ? selected : 0;
  }
  auto& region = regions_[{profile, command, bank}];
  // Regions grow zero-filled to cover each write. For example, address 10 with 4 bytes makes the
  // region at least 14 bytes long, and unwritten bytes 0..9 stay 0.
  if (region.size() < address + data.size()) region.resize(address + data.size(), 0);
  std::copy(data.begin(), data.end(), region.begin() + address);
}

std::vector<std::uint8_t> DeviceMemory::readLocked(std::uint8_t command, int profile, std::uint8_t bank,
                                                   std::uint16_t address, std::size_t length) const {
  std::vector<std::uint8_t> bytes(length, 0);
  const auto it = regions_.find({profile, command, bank});
  if (it == regions_.end()) return bytes;
  // Only bytes inside the region are copied. Past its end, and for a region never written, the
  // preset zeros remain.
  for (std::size_t i = 0; i < length && address + i < it->second.size(); ++i) bytes[i] = it->second[address + i];
  return bytes;
}

std::vector<std::uint8_t> DeviceMemory::read(std::uint8_t command, int profile, std::uint8_t bank,
                                             std::uint16_t address, std::size_t length) const {
  std::lock_guard lock(mutex_);
  return readLocked(command, profile, bank, address, length);
}

std::uint16_t DeviceMemory::stamp(int profile) const {
  // Stamps are 16-bit values of command 2 / bank 1, high byte first.
  const auto bytes = read(0x02, -1, 1, static_cast<std::uint16_t>(profile * 2), 2);
  // Profile 1 reads addresses 2 and 3, so bytes 0x12 and 0x34 give 0x1234.
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

std::vector<std::uint8_t> DeviceMemory::answer(std::span<const std::uint8_t> request) const {
  // In the header, byte 2 is the command with 0x80 marking a read, byte 4 is the bank, bytes 5 and
  // 6 are the address low byte first, and byte 7 is the length.
  const std::uint8_t command = request[2] & 0x7F;
  const std::uint8_t bank = request[4];
  const auto address = static_cast<std::uint16_t>(request[5] | request[6] << 8);
  const std::size_t length = std::min<std::size_t>(request[7], kMaxData);
  std::vector<std::uint8_t> reply(kReportSize, 0);
  reply[0] = kReportId;
  // The reply echoes the 8-byte header after the report id. Its length byte is then replaced by
  // the clamped length, and the data starts at offset 9.
  std::copy(request.begin(), request.begin() + kHeader, reply.begin() + 1);
  reply[8] = static_cast<std::uint8_t>(length);
  std::vector<std::uint8_t> data;
  // Command 1 returns the status bytes from setStatus, cut or zero-padded to the requested length.
  if (command == 0x01) {
    data.assign(std::begin(status_), std::end(status_));
    data.resize(length, 0);
  } else {
    int profile = -1;
    if (isPerProfile(command)) {
      const auto selected = readLocked(0x02, -1, 2, 0, 1)[0];
      profile = selected < kProfiles ? selected : 0;
    }
    data = readLocked(command, profile, bank, address, length);
  }
  std::copy(data.begin(), data.end(), reply.begin() + 9);
  return reply;
}

bool DeviceMemory::onSetFeature(std::span<const std::uint8_t> report) {
  std::lock_guard lock(mutex_);
  if (unplugRequested_) return false;
  if (report.size() < 1 + kHeader || report[0] != kReportId) return false;
  const auto packet = report.subspan(1);
  packetLog_.push_back(toHexText(packet.first(std::min<std::size_t>(packet.size(), kHeader + kMaxData))));
  // Every logged packet counts, even one refused below. The packet that reaches the limit is still
  // processed, so only later calls see the unplug.
  if (faults_.unplugAfterPackets >= 0 && static_cast<int>(packetLog_.size()) >= faults_.unplugAfterPackets) {
    unplugRequested_ = true;
  }
  if (packet[0] != 0x00 || packet[1] != 0x01) return false;
  // While asleep, packets are logged and accepted but have no effect, and no reply becomes ready.
  if (asleep_) {
    pendingReply_.clear();
    return true;
  }
  const std::size_t length = packet[7];
  // A length above 32, or one beyond the bytes actually sent, is refused.
  if (length > kMaxData || kHeader + length > packet.size()) return false;
  if (packet[2] & 0x80) {
    pendingReply_ = answer(packet);
    return true;
  }
  const auto address = static_cast<std::uint16_t>(packet[5] | packet[6] << 8);
  store(packet[2], packet[4], address, packet.subspan(kHeader, length));
  pendingReply_.clear();
  return true;
}

std::vector<std::uint8_t> DeviceMemory::onGetFeature(std::uint8_t reportId, std::size_t maxLength) {
  std::lock_guard lock(mutex_);
  if (unplugRequested_ || reportId != kReportId) return {};
  std::vector<std::uint8_t> reply(kReportSize, 0);
  reply[0] = kReportId;
  // Faults are checked in order: garbage outranks zero-length, which outranks dropped replies. An
  // all-zero reply carries length 0, which reads as not ready.
  if (faults_.garbageReplies) {
    for (std::size_t i = 1; i < reply.size(); ++i) {
      // This is a linear congruential step, and each byte is the top 8 bits of the new seed.
      garbageSeed_ = garbageSeed_ * 1664525u + 1013904223u;
      reply[i] = static_cast<std::uint8_t>(garbageSeed_ >> 24);
    }
  } else if (faults_.zeroLengthForever) {
    // Not ready, ever.
  } else if (faults_.dropReplies > 0) {
    // A dropped reply is also discarded, so it does not surface on a later get.
    --faults_.dropReplies;
    pendingReply_.clear();
  } else if (!pendingReply_.empty()) {
    // pendingReply_ stays set, so repeated gets return the same reply until the next set.
    reply = pendingReply_;
    // Byte 3 is the echoed command byte. It is replaced by the next command number with the read
    // bit kept, so 0x86 becomes 0x87.
    if (faults_.wrongCommand) reply[3] = static_cast<std::uint8_t>(((reply[3] + 1) & 0x7F) | 0x80);
    if (faults_.wrongReportId) reply[0] = kInputReportId;
  }
  reply.resize(std::min(reply.size(), maxLength));
  return reply;
}

void DeviceMemory::setStatus(std::uint8_t status, std::uint8_t battery, std::uint8_t third) {
  std::lock_guard lock(mutex_);
  status_[0] = status;
  status_[1] = battery;
  status_[2] = third;
}

void DeviceMemory::setFaults(const Faults& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
  // The limit is stored as an absolute packet count. With 5 packets logged, "unplug after 3" fires
  // on the 8th packet.
  if (faults.unplugAfterPackets >= 0) faults_.unplugAfterPackets += static_cast<int>(packetLog_.size());
}

bool DeviceMemory::unplugRequested() const {
  std::lock_guard lock(mutex_);
  return unplugRequested_;
}

void DeviceMemory::pluggedAgain() {
  std::lock_guard lock(mutex_);
  unplugRequested_ = false;
  faults_.unplugAfterPackets = -1;
}

void DeviceMemory::sleep(bool forget) {
  std::lock_guard lock(mutex_);
  asleep_ = true;
  pendingReply_.clear();
  // Forgetting also clears the profile selector and stamps, so the profile reads as 0 afterwards.
  if (forget) regions_.clear();
}

void DeviceMemory::wake() {
  std::lock_guard lock(mutex_);
  asleep_ = false;
}

bool DeviceMemory::asleep() const {
  std::lock_guard lock(mutex_);
  return asleep_;
}

std::chrono::milliseconds DeviceMemory::takeReplyDelay() {
  std::lock_guard lock(mutex_);
  if (faults_.slowReplies == 0 || faults_.replyDelayMs <= 0) return std::chrono::milliseconds(0);
  // A count of -1 never counts down, so every request waits. A positive count stops at zero, which
  // turns the delay off.
  if (faults_.slowReplies > 0) --faults_.slowReplies;
  return std::chrono::milliseconds(faults_.replyDelayMs);
}

std::size_t DeviceMemory::packetCount() const {
  std::lock_guard lock(mutex_);
  return packetLog_.size();
}

std::vector<std::string> DeviceMemory::packetLog() const {
  std::lock_guard lock(mutex_);
  return packetLog_;
}

nlohmann::json DeviceMemory::dump() const {
  std::lock_guard lock(mutex_);
  nlohmann::json out;
  out["kind"] = kind_ == DeviceKind::Keyboard ? "keyboard" : "mouse";
  const auto selected = readLocked(0x02, -1, 2, 0, 1)[0];
  out["currentProfile"] = selected < kProfiles ? selected : 0;
  // The stamps for all profiles are read in one call: 8 bytes, with two big-endian bytes per
  // profile.
  const auto stampBytes = readLocked(0x02, -1, 1, 0, 2 * kProfiles);
  out["stamps"] = nlohmann::json::array();
  for (int p = 0; p < kProfiles; ++p) out["stamps"].push_back(stampBytes[2 * p] << 8 | stampBytes[2 * p + 1]);
  out["status"] = {{"status", status_[0]}, {"battery", status_[1]}, {"third", status_[2]}};
  out["regions"] = nlohmann::json::array();
  for (const auto& [key, bytes] : regions_) {
    const auto& [profile, command, bank] = key;
    nlohmann::json region;
    if (profile >= 0) region["profile"] = profile;
    region["command"] = command;
    region["bank"] = bank;
    region["data"] = toHexText(bytes);
    out["regions"].push_back(std::move(region));
  }
  out["packets"] = packetLog_.size();
  return out;
}

}  // namespace qel::sim
