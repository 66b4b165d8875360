/*
 * Value rules shared by the settings window and the sleep popup. openWebAddress accepts only
 * addresses that pass isOpenableWebAddress and hands them to xdg-open through /bin/sh.
 */
#include "app/settings_window_values.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/debug_log.h"
#include "platform/text.h"

extern char** environ;

namespace qel {

int clampSleepTime(int minutes) { return std::clamp(minutes, kSleepTimeMin, kSleepTimeMax); }

int clampToRange(int value, int minimum, int maximum) {
  if (minimum > maximum) std::swap(minimum, maximum);
  return std::clamp(value, minimum, maximum);
}

int editNumber(std::string_view text) { return parseLeadingInt(text); }

// For example, (1, 0) gives 1 and (2, 0) gives 0.
int liftOffChoice(int optionIndex, int current) { return optionIndex == 0 || optionIndex == 1 ? optionIndex : current; }

bool isOpenableWebAddress(std::string_view address) {
  std::string_view rest;
  for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (address.size() > scheme.size() && equalsIgnoreCaseAscii(address.substr(0, scheme.size()), scheme)) {
      rest = address.substr(scheme.size());
    }
  }
  if (rest.empty() || rest.front() == '/') return false;
  // The whole address is scanned, scheme included. Blanks, control bytes and DEL reject it, while
  // bytes of 0x80 and above pass.
  return std::none_of(address.begin(), address.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

bool openWebAddress(const std::string& address) {
  if (!isOpenableWebAddress(address)) {
    debugLog("settings: not opening \"" + address + "\": not a web address");
    return false;
  }
  // The shell starts the opener in the background and ends at once, so there is no
  // child left to wait for; the address travels as an argument, never as shell text.
  const char* argv[] = {"/bin/sh", "-c", "xdg-open \"$1\" >/dev/null 2>&1 &", "sh", address.c_str(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno, hence strerror(failed).
  const int failed = posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ);
  if (failed != 0) {
    debugLog("settings: cannot start xdg-open for " + address + ": " + std::strerror(failed));
    return false;
  }
  int status = 0;
  // Only the short-lived shell is reaped, retrying on EINTR. Its exit status is not checked, so
  // true means the shell was started.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace qel
