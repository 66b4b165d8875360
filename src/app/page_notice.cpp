#include "app/page_notice.h"

#include <string_view>
#include <utility>

#include "platform/debug_log.h"

namespace qel::shell {
namespace {

// A missing text (an old language file) falls back to English rather than show nothing.
std::string textOr(const LanguageTexts& texts, std::string_view id, std::string_view english) {
  return texts.hasText(id) ? texts.text(id) : std::string(english);
}

std::string replaceArgument(std::string text, std::string_view mark, const std::string& value) {
  if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
  return text;
}

PageNotice writeFailed(const LanguageTexts& texts, const std::string& reason) {
  const std::string text = textOr(
      texts, "WriteFailed", "Your last changes could not be written to the device and are not on it yet. Reason: %1");
  return {PageNoticeKind::WriteFailed, replaceArgument(text, "%1", reason), true};
}

}  // namespace

PageNotice absentNotice(const LanguageTexts& texts) {
  return {PageNoticeKind::DeviceAbsent,
          textOr(texts, "DeviceAbsent",
                 "This device is not connected. Your changes are kept and will be written to it when it is "
                 "connected again."),
          false};
}

std::optional<PageNotice> keyboardWriteNotice(const keyboard::ApplyResult& result, const LanguageTexts& texts) {
  if (result.outcome != keyboard::ApplyOutcome::DeviceLost) return std::nullopt;
  debugLog("keyboard page: the write of profile " + std::to_string(result.profile) + " did not reach the keyboard");
  return writeFailed(texts, textOr(texts, "WriteFailedLost", "the device could not be reached"));
}

std::optional<PageNotice> mouseWriteNotice(const mouse::MouseApplyResult& result, const LanguageTexts& texts) {
  if (result.commandsFailed <= 0) {
    // A run that found no way to the mouse may have sent nothing at all.
    if (result.outcome != device::ApplyOutcome::DeviceLost) return std::nullopt;
    return writeFailed(texts, textOr(texts, "WriteFailedLost", "the device could not be reached"));
  }
  debugLog("mouse page: " + std::to_string(result.commandsFailed) + " of " + std::to_string(result.commandsSent) +
           " commands of profile " + std::to_string(result.profile) + " failed");
  std::string reason = textOr(texts, "WriteFailedRefused", "the device did not accept %1 of %2 commands");
  reason = replaceArgument(reason, "%1", std::to_string(result.commandsFailed));
  reason = replaceArgument(reason, "%2", std::to_string(result.commandsSent));
  return writeFailed(texts, reason);
}

void PageNoticeState::setPresent(bool present, const LanguageTexts& texts) {
  if (present) {
    absent_.reset();
  } else {
    absent_ = absentNotice(texts);
  }
}

void PageNoticeState::setWriteResult(std::optional<PageNotice> failure) { failure_ = std::move(failure); }

std::optional<PageNotice> PageNoticeState::shown() const { return absent_ ? absent_ : failure_; }

}  // namespace qel::shell
