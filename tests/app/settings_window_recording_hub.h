/*
 * Stands in for the message hub so that the window logic's output can be checked. Every post and
 * send appends one SentMessage to messages and its target to targets, and posts are marked queued.
 * Timer calls do nothing but report success.
 */
#pragma once
// A message hub that records what the windows' logic sends, for tests of that logic.

#include <string>
#include <vector>

#include "messaging/message_hub.h"

namespace qel::test {

struct SentMessage {
  int id = 0;
  std::int64_t wParam = 0;
  std::int64_t lParam = 0;
  bool queued = false;
  std::string text;  // a std::shared_ptr<const std::string> payload
  bool operator==(const SentMessage&) const = default;
};

class RecordingHub final : public MessageHub {
 public:
  bool post(WindowId target, WindowMessage message) override {
    record(target, message, true);
    return true;
  }
  // Always answers 0, so logic that reads the reply sees a constant.
  std::optional<std::int64_t> send(WindowId target, WindowMessage message) override {
    record(target, message, false);
    return 0;
  }
  bool startTimer(WindowId, int, std::chrono::milliseconds) override { return true; }
  bool stopTimer(WindowId, int) override { return true; }

  // Empties only messages; targets keeps growing, so after a take the two lists no longer line up
  // by index.
  std::vector<SentMessage> take() { return std::exchange(messages, {}); }

  std::vector<SentMessage> messages;
  std::vector<WindowId> targets;

 private:
  void record(WindowId target, const WindowMessage& message, bool queued) {
    SentMessage seen{message.id, message.wParam, message.lParam, queued, {}};
    // The text field is filled only when the payload holds a shared_ptr<const std::string>; any
    // other payload leaves it empty.
    if (const auto* text = std::any_cast<std::shared_ptr<const std::string>>(&message.payload)) seen.text = **text;
    messages.push_back(seen);
    targets.push_back(target);
  }
};

}  // namespace qel::test
