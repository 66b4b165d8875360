#pragma once
// Whether a ready reply answers the request it is read for. The device echoes the
// request's header, so a reply with another report id, command byte or sequence
// number belongs to something else (another kind's request, an earlier read) and
// must never be decoded as this read's answer.

#include <cstdint>
#include <span>
#include <string>

#include "device/report_format.h"

namespace qel::device {

// Offsets in the report (report id at 0).
inline constexpr std::size_t kReplyCommandOffset = 3;
inline constexpr std::size_t kReplySequenceOffset = 4;

struct ReplyExpectation {
  std::uint8_t command = 0;                 // the read command (bit 7 set)
  std::span<const std::uint8_t> sequences;  // every sequence number this read went out with
};

// Empty when the reply answers the request; otherwise why it does not.
std::string replyMismatch(const Report& reply, const ReplyExpectation& expected);

}  // namespace qel::device
