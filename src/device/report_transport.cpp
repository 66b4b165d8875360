/*
 * Serialises feature-report traffic through one mutex held for a Session's lifetime. Within it
 * buildAndSend() writes a header with the next sequence number into the shared packet buffer.
 * sendPacket() copies that after report id 6 and hands it to the kind's USB handle or to the
 * Bluetooth bridge as text. request() repeats send and fetch until a matching reply appears, and
 * the single-packet public forms each use a temporary session.
 */
#include "device/report_transport.h"

#include <algorithm>
#include <string>
#include <thread>

#include "device/bluetooth_text.h"
#include "device/hid.h"
#include "device/reply_match.h"
#include "platform/debug_log.h"

namespace qel::device {

namespace {

constexpr std::array<std::uint8_t, kMaxPacketData> kZeroData{};

}  // namespace

ReportTransport::ReportTransport(LinkState& state, TransportTiming timing)
    : state_(state), timing_(std::move(timing)) {}

void ReportTransport::setBridge(std::shared_ptr<BluetoothBridge> bridge) {
  std::lock_guard lock(mutex_);
  bridge_ = std::move(bridge);
}

ReportTransport::Session ReportTransport::session() { return Session(*this); }

void ReportTransport::wait(std::chrono::milliseconds delay) const {
  if (timing_.wait) {
    timing_.wait(delay);
  } else if (delay.count() > 0) {
    std::this_thread::sleep_for(delay);
  }
}

// The lock is taken here and held until the Session is destroyed; a thread holding a Session must
// not open another, since std::mutex is not recursive.
ReportTransport::Session::Session(ReportTransport& transport) : transport_(transport), lock_(transport.mutex_) {}

BluetoothBridge* ReportTransport::Session::bridge() const { return transport_.bridge_.get(); }

SendResult ReportTransport::Session::sendPacket(DeviceKind kind, std::span<const std::uint8_t> packet) {
  LinkState& state = transport_.state_;
  if (!state.connected) {
    debugLog("SendReport: refused, the device is not connected");
    return {0, SendError::NotConnected};
  }
  if (packet.size() > kMaxPacketSize) {
    debugLog("SendReport: refused, packet of " + std::to_string(packet.size()) + " bytes");
    return {0, SendError::PacketTooLong};
  }
  Report& report = transport_.report_;
  // Zeroing the whole report first keeps bytes of the previous report out of the tail of a shorter
  // packet.
  report.fill(0);
  report[0] = kFeatureReportId;
  std::copy(packet.begin(), packet.end(), report.begin() + 1);

  SendResult result;
  if (state.bluetoothMode) {
    if (BluetoothBridge* bridge = transport_.bridge_.get()) {
      const ReportText text = reportText(report);
      const auto sent = bridge->sendReportText(textView(text));
      result.value = sent ? *sent : 0;
      if (!sent) debugLog("SendReport: the Bluetooth bridge failed to take a report");
      if (!result.value) result.error = SendError::BridgeFailed;
    } else {
      debugLog("SendReport: Bluetooth mode without a bridge");
      result.error = SendError::NoBridge;
    }
  } else {
    const auto handle = state.writeHandleFor(kind);
    result.value = handle && handle->setFeature(report) ? 1 : 0;
    if (!result.value) {
      debugLog("SendReport: set-feature failed for kind " + std::to_string(deviceTypeOf(kind)));
      result.error = SendError::DeviceFailed;
    }
  }
  // Reached by every attempt past the two refusals above, so a failed set-feature or bridge send
  // still costs the full delay.
  transport_.wait(transport_.timing_.sendDelay);
  return result;
}

bool ReportTransport::Session::fetchReport(DeviceKind kind, std::span<std::uint8_t, kReportSize> report) {
  LinkState& state = transport_.state_;
  std::fill(report.begin(), report.end(), 0);
  report[0] = kFeatureReportId;
  // Bluetooth mode never fetches here: its answers come as bridge events, so the caller gets false
  // with the report holding only id 6.
  if (!state.connected || state.bluetoothMode) return false;
  const auto handle = state.writeHandleFor(kind);
  if (!handle) return false;
  const int got = handle->getFeature(report);
  if (got < 0) return false;
  // A short answer leaves the rest zero (and its length byte reads as "not ready").
  std::fill(report.begin() + std::min<std::size_t>(static_cast<std::size_t>(got), kReportSize), report.end(), 0);
  return true;
}

SendResult ReportTransport::Session::buildAndSend(DeviceKind kind, std::uint8_t command, std::uint8_t bank,
                                                  std::uint16_t address, std::span<const std::uint8_t> data) {
  auto& packet = transport_.packet_;
  // packet_ holds 64 bytes, so this check passes up to 56 data bytes; sendPacket's 40-byte limit
  // is what refuses more than 32.
  if (data.size() > packet.size() - kPacketHeaderSize) {
    debugLog("BuildPacket: " + std::to_string(data.size()) + " data bytes for command " + std::to_string(command));
    return {0, SendError::PacketTooLong};
  }
  packet.fill(0);
  packet[1] = 0x01;
  packet[2] = command;
  // Pre-increment: the first packet carries sequence 1, and the counter wraps from 255 to 0;
  // request() reads sequence_ back right after the send to learn the number used.
  packet[3] = ++transport_.sequence_;
  packet[4] = bank;
  packet[5] = static_cast<std::uint8_t>(address & 0xFF);
  packet[6] = static_cast<std::uint8_t>(address >> 8);
  packet[7] = static_cast<std::uint8_t>(data.size());
  std::copy(data.begin(), data.end(), packet.begin() + kPacketHeaderSize);
  return sendPacket(kind, std::span<const std::uint8_t>(packet.data(), kPacketHeaderSize + data.size()));
}

ReadStatus ReportTransport::Session::request(DeviceKind kind, std::uint8_t command, std::uint8_t bank,
                                             std::uint16_t address, std::uint8_t length, Report& reply) {
  const std::uint8_t readCommand = command | kReadFlag;
  const auto zeros = std::span<const std::uint8_t>(kZeroData.data(), std::min<std::size_t>(length, kZeroData.size()));
  if (transport_.state_.bluetoothMode) {
    return buildAndSend(kind, readCommand, bank, address, zeros) ? ReadStatus::Sent : ReadStatus::Failed;
  }
  std::array<std::uint8_t, kReadAttempts> sequences{};
  std::string mismatch;
  for (int attempt = 1; attempt <= kReadAttempts; ++attempt) {
    // A request that did not go out is asked again like one not yet answered.
    (void)buildAndSend(kind, readCommand, bank, address, zeros);
    // The sequence is recorded whether or not the send succeeded, so each attempt adds its number
    // to the set a reply may match.
    sequences[static_cast<std::size_t>(attempt - 1)] = transport_.sequence_;
    const bool got = fetchReport(kind, reply);
    const std::uint8_t replyLength = reply[kReplyLengthOffset];
    // A failed fetch usually leaves the length byte zero and is polled again like an unready
    // reply; only a nonzero length with a failed fetch ends the read.
    if (replyLength != 0) {
      if (!got) {
        debugLog("read of command " + std::to_string(readCommand) + ": the reply could not be fetched");
        return ReadStatus::Failed;
      }
      if (replyLength > kMaxPacketData) {
        debugLog("read of command " + std::to_string(readCommand) + ": reply length " + std::to_string(replyLength));
        return ReadStatus::Failed;
      }
      // Another request's answer is passed over like one not yet ready: the next poll
      // may bring the right one.
      mismatch = replyMismatch(
          reply, {readCommand, std::span<const std::uint8_t>(sequences.data(), static_cast<std::size_t>(attempt))});
      if (mismatch.empty()) return ReadStatus::Replied;
      debugLog("read of command " + std::to_string(readCommand) + " bank " + std::to_string(bank) +
               ": reply skipped, " + mismatch);
    }
    // No wait follows the last attempt; with the default delays, five unanswered attempts spend
    // about 5 x 50 + 4 x 20 = 330 ms waiting.
    if (attempt < kReadAttempts) transport_.wait(transport_.timing_.pollDelay);
  }
  debugLog("read of command " + std::to_string(readCommand) + " bank " + std::to_string(bank) + ": no reply in " +
           std::to_string(kReadAttempts) + " attempts" + (mismatch.empty() ? "" : " (the last was " + mismatch + ")"));
  return ReadStatus::Failed;
}

int ReportTransport::SendReport(std::span<const std::uint8_t> packet) {
  return session().sendPacket(linkKindOf(state_.deviceType), packet).value;
}

int ReportTransport::ReceiveReport(std::span<std::uint8_t, kReportSize> report) {
  return session().fetchReport(linkKindOf(state_.deviceType), report) ? 1 : 0;
}

int ReportTransport::BuildPacket(std::uint8_t command, std::uint8_t bank, std::uint16_t address,
                                 std::span<const std::uint8_t> data) {
  return session().buildAndSend(linkKindOf(state_.deviceType), command, bank, address, data).value;
}

}  // namespace qel::device
