#pragma once
// The notice a device page shows above its controls when what it shows is not on
// the device: the device is absent (edits are kept and written when it returns), or
// the last write failed, with the reason and a way to try again. Worked out here
// from the apply results, so that every page words it the same way.

#include <optional>
#include <string>
#include <vector>

#include "app/language_file.h"
#include "keyboard/apply_job.h"
#include "mouse/mouse_apply.h"

namespace qel::shell {

enum class PageNoticeKind { DeviceAbsent, WriteFailed };

struct PageNotice {
  PageNoticeKind kind = PageNoticeKind::DeviceAbsent;
  std::string text;  // in the user's language
  bool retry = false;
  // What a failure's reason is made of, so that a change of language words it anew:
  // the text id, its English fallback and the values of its %1, %2.
  std::string reasonId;
  std::string reasonEnglish;
  std::vector<std::string> reasonValues;
};

PageNotice absentNotice(const LanguageTexts& texts);
// nullopt when the run left the device holding what the page shows.
std::optional<PageNotice> keyboardWriteNotice(const keyboard::ApplyResult& result, const LanguageTexts& texts);
std::optional<PageNotice> mouseWriteNotice(const mouse::MouseApplyResult& result, const LanguageTexts& texts);

// What a page's notice shows: an absent device comes first (a write to it fails as
// a matter of course); a failed write stays until a later run reaches the device.
class PageNoticeState {
 public:
  void setPresent(bool present, const LanguageTexts& texts);
  // A run ended: its failure notice, or nullopt when it reached the device.
  void setWriteResult(std::optional<PageNotice> failure);
  std::optional<PageNotice> shown() const;
  // The language changed: the notices are worded in the new one.
  void retranslate(const LanguageTexts& texts);

 private:
  std::optional<PageNotice> absent_;
  std::optional<PageNotice> failure_;
};

}  // namespace qel::shell
