#pragma once
// The function lists of the key popup: the named functions of the key-code table,
// sorted onto the popup's tabs. Each item keeps its item name ("ItemValue0x12F_Mute"),
// which is the name of its button and what a click yields the code from.

#include <array>
#include <string>
#include <vector>

#include "knowledge/key_function_table.h"

namespace qel::ui {

enum class KeyPopupTab { Keys = 0, Media = 1, Lighting = 2, Functions = 3 };
inline constexpr int kKeyPopupFunctionTabs = 4;

struct KeyPopupItem {
  KeyCode code = 0;
  std::string itemName;
  std::string label;  // the display name
};

using KeyPopupLists = std::array<std::vector<KeyPopupItem>, kKeyPopupFunctionTabs>;

// The tab a code's item goes on: keyboard usages on "Keys"; media, system, screen and
// application functions on "Media"; lighting functions on "Lighting"; the rest (Fn,
// wheel, profiles, clipboard, locks) on "Functions".
KeyPopupTab keyPopupTab(KeyCode code, const KeyFunction& function);

// Every function of the table but "No Function" (the popup's own "disable" button), in code order.
KeyPopupLists keyPopupLists(const KeyFunctionTable& table);

}  // namespace qel::ui
