#pragma once
// The sleep-time popup's rules: the keyboard's sleep time in minutes, 1 ... 60,
// kept as "SleepTime" of section "Set" in res/Set.ini; a settled change tells the
// main window (message 2069, wParam = the minutes), which has the keyboard told.

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/message_hub.h"

namespace qel::keyboard {

inline constexpr int kSleepTimeMessage = 2069;
inline constexpr int kMinSleepMinutes = 1;
inline constexpr int kMaxSleepMinutes = 60;

int clampSleepMinutes(int minutes);
// The text of "Edit_Sleep_Time" as minutes (no number reads as 0, then clamped).
int sleepMinutesFromText(std::string_view text);

enum class SleepChange {
  Dragging,  // the slider moves ("movevaluechanged"): only the file is written
  Settled,   // slider released, edit left or confirmed with Return
};

// Clamps, writes "SleepTime" of the settings file (res/Set.ini) as "%d" and, for a settled change, sends 2069 to the
// main window. Returns the minutes stored (nullopt when the file could not be written).
std::optional<int> changeSleepTime(const std::filesystem::path& settingsFile, int minutes, SleepChange change,
                                   MessageHub* hub, WindowId mainWindow);

}  // namespace qel::keyboard
