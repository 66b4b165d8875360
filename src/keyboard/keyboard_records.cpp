/*
 * Maps the four scroll-wheel controls to and from their button names, each a fixed prefix followed
 * by the profile number, and reads a profile's selected lighting mode, falling back to mode 0.
 */
#include "keyboard/keyboard_records.h"

namespace qel::keyboard {
namespace {

constexpr std::string_view kScrollPrefixes[kScrollEntries] = {"btn_KB_Scr_Up", "btn_KB_Scr_Dn", "btn_KB_Scr2_Up",
                                                              "btn_KB_Scr2_Dn"};

}  // namespace

std::string scrollControlName(ScrollControl control, int profile) {
  return std::string(kScrollPrefixes[static_cast<int>(control)]) + std::to_string(profile);
}

bool isScrollControl(std::string_view buttonName) { return buttonName.find("btn_KB_Scr") != std::string_view::npos; }

std::optional<ScrollControl> scrollControlOf(std::string_view buttonName) {
  for (int i = 0; i < kScrollEntries; ++i) {
    const std::string_view prefix = kScrollPrefixes[i];
    // At least one digit must follow the prefix, so the bare prefix "btn_KB_Scr_Up" gives nullopt;
    // "btn_KB_Scr2_Up1" fails the first prefix at "2" and matches the third.
    if (buttonName.size() > prefix.size() && buttonName.starts_with(prefix) && buttonName[prefix.size()] >= '0' &&
        buttonName[prefix.size()] <= '9') {
      return static_cast<ScrollControl>(i);
    }
  }
  return std::nullopt;
}

int selectedMode(const LedProfile& lighting) {
  const int mode = lighting[0].selection;
  // A damaged selection such as 14 or -1 gives mode 0.
  return mode >= 0 && mode < kModeCount ? mode : 0;
}

}  // namespace qel::keyboard
