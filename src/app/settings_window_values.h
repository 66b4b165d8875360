#pragma once
// Value rules of the settings window and the keyboard's sleep-time popup: the time
// ranges, how an edit's text becomes a number, which lift-off choices count, and the
// web addresses that the "link_" controls may open.

#include <functional>
#include <string>
#include <string_view>

namespace qel {

inline constexpr int kSleepTimeMin = 1;
inline constexpr int kSleepTimeMax = 60;

int clampSleepTime(int minutes);
// A range whose ends came the wrong way round is taken as if they were swapped.
int clampToRange(int value, int minimum, int maximum);
// The edits' reading: leading blanks, a sign, digits; no digits reads as 0.
int editNumber(std::string_view text);

// The lift-off index to keep after the option of this index was chosen: only the
// first two options mean something; any other keeps the current index.
int liftOffChoice(int optionIndex, int current);

// Only plain web addresses ("http://" or "https://", any case, then a host; no
// blanks or control characters) are handed to the desktop's opener.
bool isOpenableWebAddress(std::string_view address);

// Hands the address to "xdg-open" without waiting for the browser; false (with a debug
// line) when the address is not openable or the opener cannot be started.
bool openWebAddress(const std::string& address);
using AddressOpener = std::function<bool(const std::string&)>;

}  // namespace qel
