#include "ui/keyboard/key_popup_items.h"

#include <algorithm>

namespace qel::ui {
namespace {

bool isMediaCode(KeyCode code) {
  // Media, system, screen, and the application and browser functions (their consumer usages).
  static constexpr KeyCode kMedia[] = {0xB5,  0xB6,  0xB7,  0xCD,  0xE9,  0xEA,  0x12C, 0x12D,
                                       0x12E, 0x12F, 0x13D, 0x13E, 0x183, 0x18A, 0x192, 0x194,
                                       0x221, 0x223, 0x224, 0x225, 0x226, 0x227, 0x22A};
  return std::find(std::begin(kMedia), std::end(kMedia), code) != std::end(kMedia);
}

bool isLightingCode(KeyCode code) {
  return (code >= 0x132 && code <= 0x135) || (code >= 0x13F && code <= 0x142) || (code >= 0x145 && code <= 0x148);
}

}  // namespace

KeyPopupTab keyPopupTab(KeyCode code, const KeyFunction& function) {
  // A usage that has a key name is a key, even where a media function shares its number.
  if (function.identifier == "Null") return KeyPopupTab::Keys;
  if (isMediaCode(code)) return KeyPopupTab::Media;
  if (isLightingCode(code)) return KeyPopupTab::Lighting;
  return KeyPopupTab::Functions;
}

KeyPopupLists keyPopupLists(const KeyFunctionTable& table) {
  KeyPopupLists lists;
  for (const auto& [code, function] : table) {
    if (code == kKeyCodeNone) continue;
    lists[static_cast<int>(keyPopupTab(code, function))].push_back({code, function.itemName, function.displayName});
  }
  return lists;
}

}  // namespace qel::ui
