#pragma once
// Starting the program when the user logs on: an XDG autostart entry
// "<folder>/<SoftName>.desktop" whose command is the program's path in double quotes,
// followed by " -silent" when the program is to start hidden.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

class AppSettings;

// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when that variable is unset or
// not an absolute path; nullopt when neither variable helps.
std::optional<std::filesystem::path> autostartFolder();

// The entry's file name for a "SoftName": path separators and control characters become
// "_" so that the entry stays inside the autostart folder; nullopt for an empty name or
// one of only dots and blanks.
std::optional<std::string> autostartFileName(std::string_view softName);

// The command: "\"<program>\"" plus " -silent" when startHidden.
std::string autostartCommand(const std::filesystem::path& program, bool startHidden);
// The whole desktop entry, with the command escaped for its "Exec" key.
std::string autostartDesktopEntry(std::string_view softName, const std::filesystem::path& program, bool startHidden);

struct AutostartPlace {
  std::filesystem::path folder;   // the autostart folder
  std::filesystem::path program;  // the program's full path
};

// Writes the entry (creating the folder); false with a debug line when the name is not
// usable or the folder cannot be written, and then nothing changes.
bool enableAutostart(const AutostartPlace& place, std::string_view softName, bool startHidden);
// Removes the entry when present; false only when it exists and cannot be removed.
bool disableAutostart(const AutostartPlace& place, std::string_view softName);
bool autostartEntryExists(const AutostartPlace& place, std::string_view softName);

// Brings the entry in line with the settings' two flags ("AutomaticallyOpenEn",
// "AutomaticallyHideEn"): written when autostart is on, removed when it is off. Run at
// start-up (an entry left over while autostart is off goes; an enabled one is written
// afresh, since the program may have moved) and by the settings window.
bool applyAutostartSettings(const AppSettings& settings, const AutostartPlace& place);

}  // namespace qel
