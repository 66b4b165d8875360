/*
 * Turns keyboard and mouse apply results into device-page notices in the user's language, with
 * English fallbacks. A failure notice keeps its reason's text id, English text and argument
 * values, so retranslate can word the same notice anew. PageNoticeState holds the absent and
 * failure notices side by side and shows the absent one ahead of the failure.
 */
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
  // Only the first occurrence of the mark is replaced; a text without it comes back unchanged.
  if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
  return text;
}

PageNotice writeFailed(const LanguageTexts& texts, std::string reasonId, std::string reasonEnglish,
                       std::vector<std::string> reasonValues = {}) {
  std::string reason = textOr(texts, reasonId, reasonEnglish);
  // Arguments fill %1, %2 in order: {"3", "10"} turns "the device did not accept %1 of %2
  // commands" into "...accept 3 of 10 commands". The reason is completed first and then set into
  // the outer text's %1.
  for (std::size_t i = 0; i < reasonValues.size(); ++i)
    reason = replaceArgument(std::move(reason), "%" + std::to_string(i + 1), reasonValues[i]);
  const std::string text = textOr(
      texts, "WriteFailed", "Your last changes could not be written to the device and are not on it yet. Reason: %1");
  // retry is true for every write failure, so the page offers another attempt.
  return {PageNoticeKind::WriteFailed,
          replaceArgument(text, "%1", reason),
          true,
          std::move(reasonId),
          std::move(reasonEnglish),
          std::move(reasonValues)};
}

PageNotice unreachable(const LanguageTexts& texts) {
  return writeFailed(texts, "WriteFailedLost", "the device could not be reached");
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
  return unreachable(texts);
}

std::optional<PageNotice> mouseWriteNotice(const mouse::MouseApplyResult& result, const LanguageTexts& texts) {
  // Failed commands take priority over the outcome: any count above zero gives the refused
  // wording, even when the outcome is DeviceLost.
  if (result.commandsFailed <= 0) {
    // A run that found no way to the mouse may have sent nothing at all.
    if (result.outcome != device::ApplyOutcome::DeviceLost) return std::nullopt;
    return unreachable(texts);
  }
  debugLog("mouse page: " + std::to_string(result.commandsFailed) + " of " + std::to_string(result.commandsSent) +
           " commands of profile " + std::to_string(result.profile) + " failed");
  return writeFailed(texts, "WriteFailedRefused", "the device did not accept %1 of %2 commands",
                     {std::to_string(result.commandsFailed), std::to_string(result.commandsSent)});
}

void PageNoticeState::setPresent(bool present, const LanguageTexts& texts) {
  if (present) {
    absent_.reset();
  } else {
    // Rebuilt on each call, so the absent notice uses the texts passed now.
    absent_ = absentNotice(texts);
  }
}

void PageNoticeState::setWriteResult(std::optional<PageNotice> failure) { failure_ = std::move(failure); }

// The failure is kept while the device is absent and shows again once it is present.
std::optional<PageNotice> PageNoticeState::shown() const { return absent_ ? absent_ : failure_; }

void PageNoticeState::retranslate(const LanguageTexts& texts) {
  if (absent_) absent_ = absentNotice(texts);
  // The reason is rebuilt from its stored id, English text and values, not from the old worded
  // text.
  if (failure_) failure_ = writeFailed(texts, failure_->reasonId, failure_->reasonEnglish, failure_->reasonValues);
}

}  // namespace qel::shell
