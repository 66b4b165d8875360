/*
 * Builds and manages the XDG autostart desktop entry for the program. The entry's file name is
 * SoftName with unsafe characters replaced. Its Exec value quotes the program path for the command
 * line and then escapes that result again for the desktop-entry format. enableAutostart creates
 * the folder and writes the entry atomically, disableAutostart removes it, and
 * applyAutostartSettings chooses one of the two from the settings' flags.
 */
#include "app/autostart.h"

#include <cstdlib>
#include <system_error>

#include "app/settings.h"
#include "platform/debug_log.h"
#include "platform/environment.h"
#include "platform/file_io.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// A command-line argument in double quotes, as the "Exec" key wants it.
std::string quoteArgument(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // Each character still special inside double quotes gets a backslash, so /opt/a$b becomes
    // "/opt/a\$b".
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The escapes of a desktop entry's string values ("%" is special only in "Exec").
std::string escapeValue(std::string_view text, bool exec) {
  // In Exec this runs after quoteArgument, so each backslash that quoting added is doubled again:
  // "/opt/a\$b" is stored as "/opt/a\\$b".
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '%':
        // In Exec a literal % must be doubled, since %-sequences there are field codes.
        escaped += exec ? "%%" : "%";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::optional<fs::path> entryPath(const AutostartPlace& place, std::string_view softName) {
  const auto name = autostartFileName(softName);
  if (!name) {
    debugLog("autostart: unusable SoftName \"" + std::string(softName) + "\"");
    return std::nullopt;
  }
  return place.folder / *name;
}

}  // namespace

std::optional<fs::path> autostartFolder() {
  if (auto config = absolutePathFromEnvironment("XDG_CONFIG_HOME")) return *config / "autostart";
  if (auto home = absolutePathFromEnvironment("HOME")) return *home / ".config" / "autostart";
  return std::nullopt;
}

std::optional<std::string> autostartFileName(std::string_view softName) {
  std::string name;
  bool meaningful = false;
  for (const char c : softName) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 upward pass through unchanged, so UTF-8 names keep their letters.
    const bool unsafe = c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f;
    name += unsafe ? '_' : c;
    // Replaced characters, dots and blanks do not count, so "/", ".." or "  " give nullopt.
    if (!unsafe && c != '.' && c != ' ') meaningful = true;
  }
  if (!meaningful) return std::nullopt;
  return name + ".desktop";
}

std::string autostartCommand(const fs::path& program, bool startHidden) {
  // Unlike the Exec value, the path here is neither escaped nor backslash-quoted.
  return "\"" + program.string() + "\"" + (startHidden ? " -silent" : "");
}

std::string autostartDesktopEntry(std::string_view softName, const fs::path& program, bool startHidden) {
  const std::string exec = quoteArgument(program.string()) + (startHidden ? " -silent" : "");
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         escapeValue(softName, false) +
         "\n"
         "Exec=" +
         escapeValue(exec, true) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool enableAutostart(const AutostartPlace& place, std::string_view softName, bool startHidden) {
  const auto path = entryPath(place, softName);
  if (!path) return false;
  std::error_code error;
  // A folder error is kept; the condition below then skips the write and reports that error.
  fs::create_directories(place.folder, error);
  std::string reason;
  if (error || !writeFileAtomically(*path, autostartDesktopEntry(softName, place.program, startHidden), &reason)) {
    debugLog("autostart: cannot write " + path->string() + ": " + (error ? error.message() : reason));
    return false;
  }
  return true;
}

bool disableAutostart(const AutostartPlace& place, std::string_view softName) {
  const auto path = entryPath(place, softName);
  if (!path) return false;
  std::error_code error;
  // Removing a missing file sets no error, so an absent entry counts as success.
  fs::remove(*path, error);
  if (error) {
    debugLog("autostart: cannot remove " + path->string() + ": " + error.message());
    return false;
  }
  return true;
}

bool autostartEntryExists(const AutostartPlace& place, std::string_view softName) {
  const auto path = entryPath(place, softName);
  std::error_code error;
  // An unusable name counts as no entry, and an error while checking reads as false.
  return path && fs::exists(*path, error);
}

bool applyAutostartSettings(const AppSettings& settings, const AutostartPlace& place) {
  const std::string softName = settings.softName();
  // Any nonzero AutomaticallyOpenEn enables the entry, and AutomaticallyHideEn matters only in
  // that case.
  if (settings.automaticallyOpenEn() == 0) return disableAutostart(place, softName);
  return enableAutostart(place, softName, settings.automaticallyHideEn() != 0);
}

}  // namespace qel
