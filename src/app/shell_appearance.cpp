/*
 * Holds the main window's language and skin state, read from AppSettings and shown through
 * ShellView. create loads the language and light table. loadSkins must run before switchSkin,
 * because with empty folders switchSkin finds nothing to switch to. resourceFolder_ starts as "./"
 * followed by ResPath.
 */
#include "app/shell_appearance.h"

#include "app/language_table.h"
#include "platform/debug_log.h"

namespace qel::shell {

ShellAppearance::ShellAppearance(AppSettings& settings, ShellView& view)
    : settings_(settings), view_(view), resourceFolder_(settings.resourceFolderText()) {}

void ShellAppearance::create() {
  language_ = pendingLanguage_ = settings_.language();
  lightTable_ = settings_.publicLed();
  view_.applyLanguage(language_);
}

void ShellAppearance::loadSkins() {
  skinFolder1_ = settings_.preResPath1();
  skinFolder2_ = settings_.preResPath2();
}

void ShellAppearance::changeLanguage(const std::string& code) {
  const int index = languageIndexOfCode(code);
  if (index < 0) {
    debugLog("main window: no language with the code \"" + code + "\"");
    return;
  }
  // Both indices are set together, so after a change the pending and shown language agree.
  pendingLanguage_ = index;
  settings_.setLanguage(index);
  settings_.setLanguageFromDesktop(0);  // the user's pick: the desktop's no longer counts
  language_ = index;
  view_.applyLanguage(index);
}

bool ShellAppearance::switchSkin(int deviceType) {
  // Everything up to the first slash is dropped, so "./res/res_default" becomes "res/res_default".
  const auto slash = resourceFolder_.find('/');
  const std::string inUse = slash == std::string::npos ? resourceFolder_ : resourceFolder_.substr(slash + 1);
  // For example, with res/res_default in use and equal to the first folder, the second folder is
  // next. Any other folder in use switches to the first.
  const std::string next = inUse != skinFolder1_ ? skinFolder1_ : skinFolder2_;
  if (next.empty()) {
    debugLog("skin switch: no skin folder to switch to");
    return false;
  }
  // Stored only once the window shows it: a skin that cannot be loaded must not become
  // the one the next start tries.
  if (!view_.reloadSkin(next, deviceType)) {
    debugLog("skin switch: the window keeps " + inUse + ", " + next + " could not be loaded");
    view_.showMessage(kSkinFailedTextId);
    return false;
  }
  // Kept in the "./" form so that the next switch strips it the same way.
  resourceFolder_ = "./" + next;
  settings_.setResPath(next);
  return true;
}

}  // namespace qel::shell
