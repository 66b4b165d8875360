#pragma once
// The 41-byte feature-report transport: packet building with the shared sequence
// counter, sending (USB set-feature, or the bridge's report text in Bluetooth
// mode), and reply polling.
//
// Mouse and keyboard workers may send at the same time. One packet's build, send
// and reply poll form one step under the transport's lock (a Session), so the
// packet buffer and the sequence counter are never shared mid-packet.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "device/bluetooth_bridge.h"
#include "device/link_state.h"
#include "device/report_format.h"
#include "device/transport_timing.h"

namespace qel::device {

inline constexpr int kReadAttempts = 5;

enum class ReadStatus {
  Replied,  // a ready reply is in the buffer
  Sent,     // Bluetooth: the request went out; the answer comes as a bridge event
  Failed,
};

// Why a report did not go out.
enum class SendError {
  None,
  NotConnected,   // the direct open found no device: all traffic is refused
  PacketTooLong,  // more than 32 data bytes
  NoBridge,       // Bluetooth mode without a bridge
  BridgeFailed,   // the bridge did not take the report text
  DeviceFailed,   // no handle for the kind, or the set-feature call failed
};

// One report's send: the sender's value (1 over USB, the bridge's over Bluetooth;
// 0 = not sent) and, when it was not sent, why.
struct [[nodiscard]] SendResult {
  int value = 0;
  SendError error = SendError::None;

  explicit operator bool() const { return value != 0; }
};

class ReportTransport {
 public:
  ReportTransport(LinkState& state, TransportTiming timing);

  // The bridge the Bluetooth mode sends through; null when it could not be created.
  void setBridge(std::shared_ptr<BluetoothBridge> bridge);

  // The exclusive use of the transport for one packet (or one read with its polls).
  class Session {
   public:
    // Sends a packet (8 + data length bytes, at most 40) as report 6 to the handle
    // of the kind. Waits the send delay after any attempt.
    SendResult sendPacket(DeviceKind kind, std::span<const std::uint8_t> packet);
    // Gets report 6 from the kind's handle into report; false when it could not. USB only.
    [[nodiscard]] bool fetchReport(DeviceKind kind, std::span<std::uint8_t, kReportSize> report);
    // Fills the packet buffer (next sequence number) and sends it.
    SendResult buildAndSend(DeviceKind kind, std::uint8_t command, std::uint8_t bank, std::uint16_t address,
                            std::span<const std::uint8_t> data);
    // A read request (command | 0x80, zero data of the given length). Over USB up to
    // five attempts, each a new request, until a ready reply to one of them arrives
    // (report id 6, the read command, a sequence number of this read); a ready reply
    // to anything else is skipped. A reply whose length byte exceeds 32 fails at once.
    // In Bluetooth mode one request, no poll.
    [[nodiscard]] ReadStatus request(DeviceKind kind, std::uint8_t command, std::uint8_t bank, std::uint16_t address,
                                     std::uint8_t length, Report& reply);
    // The bridge, when Bluetooth operations may use it (created with success).
    BluetoothBridge* bridge() const;

   private:
    friend class ReportTransport;
    explicit Session(ReportTransport& transport);

    ReportTransport& transport_;
    std::unique_lock<std::mutex> lock_;
  };

  Session session();

  // The single-packet forms (each takes the lock for itself). The handle is chosen
  // by the link state's device type (the keyboard's for 2, the mouse's otherwise).
  int SendReport(std::span<const std::uint8_t> packet);
  int ReceiveReport(std::span<std::uint8_t, kReportSize> report);
  int BuildPacket(std::uint8_t command, std::uint8_t bank, std::uint16_t address, std::span<const std::uint8_t> data);

  LinkState& linkState() { return state_; }

 private:
  void wait(std::chrono::milliseconds delay) const;

  LinkState& state_;
  TransportTiming timing_;
  std::mutex mutex_;
  std::shared_ptr<BluetoothBridge> bridge_;  // guarded by mutex_
  // Guarded by mutex_: the packet being built, the report being sent, the counter.
  std::array<std::uint8_t, kPacketBufferSize> packet_{};
  Report report_{};
  std::uint8_t sequence_ = 0;
};

}  // namespace qel::device
