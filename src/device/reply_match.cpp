#include "device/reply_match.h"

#include <algorithm>

namespace qel::device {

std::string replyMismatch(const Report& reply, const ReplyExpectation& expected) {
  if (reply[0] != kFeatureReportId) {
    return "report id " + std::to_string(reply[0]) + " instead of " + std::to_string(kFeatureReportId);
  }
  if (reply[kReplyCommandOffset] != expected.command) {
    return "command " + std::to_string(reply[kReplyCommandOffset]) + " instead of " + std::to_string(expected.command);
  }
  // Each poll is a new request, so the answer to any of this read's requests is the
  // answer wanted: a slow device may still be answering the first.
  const std::uint8_t sequence = reply[kReplySequenceOffset];
  if (std::find(expected.sequences.begin(), expected.sequences.end(), sequence) == expected.sequences.end()) {
    return "sequence " + std::to_string(sequence) + " belongs to no request of this read";
  }
  return {};
}

}  // namespace qel::device
