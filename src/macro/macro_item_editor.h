#pragma once
// The values behind the item editor's controls: its lists, the limits applied while
// typing, and the event each kind produces.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "macro/macro_data.h"

namespace qel::macro {

inline constexpr std::uint32_t kMaxEditorDelay = 50000;   // "edit_Motify_Delay"
inline constexpr std::uint32_t kMaxMoveDistance = 65535;  // "edit_Motify_Xvalue", "edit_Motify_Yvalue"
inline constexpr std::uint32_t kMaxScrollSteps = 127;     // "edit_Scroll_value"

// The text that replaces what was typed when its number exceeds limit (the limit
// itself, "50000" for a delay of 60000); nullopt when the text may stay.
std::optional<std::string> limitEditorText(std::string_view text, std::uint32_t limit);
// A typed number: leading decimal digits, 0 when there are none, at most limit.
std::uint32_t editorNumber(std::string_view text, std::uint32_t limit);

// "btn_Modify_MouseType" lists the codes 241..245, "btn_Motify_XYType" the statuses
// 3..6, "btn_Modify_ScrollType" the statuses 0..3, each in list order.
std::optional<std::uint8_t> mouseCodeOfListIndex(int index);
std::optional<std::uint8_t> moveStatusOfListIndex(int index);
std::optional<std::uint8_t> scrollStatusOfListIndex(int index);
// The move status of the direction check boxes "chk_Motify_XDirect" (checked = right)
// and "chk_Motify_YDirect" (checked = down).
std::uint8_t moveStatusOfDirections(bool right, bool down);

MacroEvent makeKeyEvent(std::uint8_t eventCode, bool press, std::uint32_t delay);
MacroEvent makeMoveEvent(std::uint8_t moveStatus, std::uint16_t x, std::uint16_t y, std::uint32_t delay);
MacroEvent makeScrollEvent(std::uint8_t scrollStatus, std::uint16_t steps, std::uint32_t delay);
MacroEvent makeDelayEvent(std::uint32_t delay);

}  // namespace qel::macro
