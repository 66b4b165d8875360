#pragma once
// The device's report format: every command travels as feature report 6 of 41
// bytes on the command interface; input reports (id 5) come on the input interface.
//
// Packet (report bytes 1..40): 0x00, 0x01, command, sequence, bank, address low,
// address high, data length (0..32), data. A read request carries the write
// command with bit 7 set; the reply has the same layout.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qel::device {

inline constexpr std::uint8_t kFeatureReportId = 6;
inline constexpr std::uint8_t kInputReportId = 5;
inline constexpr std::size_t kReportSize = 41;
inline constexpr std::size_t kPacketHeaderSize = 8;
inline constexpr std::size_t kMaxPacketData = 32;
inline constexpr std::size_t kMaxPacketSize = kPacketHeaderSize + kMaxPacketData;  // 40
inline constexpr std::size_t kPacketBufferSize = 64;
// Offsets in the report (report id at 0).
inline constexpr std::size_t kReplyLengthOffset = 8;
inline constexpr std::size_t kReplyDataOffset = 9;
inline constexpr std::uint8_t kReadFlag = 0x80;

// Usage pages of the two vendor collections a device exposes (usage 1 each).
inline constexpr std::uint16_t kInputUsagePage = 0xFF00;
inline constexpr std::uint16_t kCommandUsagePage = 0xFF01;
inline constexpr std::uint16_t kVendorUsage = 1;

using Report = std::array<std::uint8_t, kReportSize>;

}  // namespace qel::device
