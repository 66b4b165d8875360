/*
 * Makes sure a usable settings file exists before anything reads it. ensureSettingsFile tests the
 * file with whyUnreadable and leaves an intact one alone. A missing or unreadable file is
 * overwritten atomically with factory text. factoryText takes that text from the factory file when
 * it is a different file that passes the same test, and otherwise from the built-in copy. The
 * returned state says which of these happened, or Unusable when the write fails.
 */
#include "app/settings_file.h"

#include <optional>
#include <string>

#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/file_notices.h"
#include "platform/ini_profile.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// A copy of tools/data/res/Set.ini, for a start where neither the working copy nor the
// shipped one can be read; a test keeps the two equal.
constexpr std::string_view kBuiltInSettings = R"setini(; Application settings of QelConfig.

[Init]
; Instance name: names the single-instance mutex and the main window class.
MutexName=CQelMainWnd
; Skin folder in use (below the program folder); the skin switch toggles between the two below.
ResPath=res/res_default
PreResPath1=res/res_default
PreResPath2=res/res_black

[Set]
AutomaticallyOpenEn=0
AutomaticallyHideEn=0
SoftName=QelConfig
; 0 Chinese, 1 English (see the language list of the settings window).
Language=0
; 1 until a language is picked in the settings window: the desktop's language is used
; when a file for it ships, English otherwise.
LanguageFromDesktop=1
DpiPopEn=1
OverallLightControlEn=1
; Minutes.
SleepTime=10
PDTime=30
OnlyOnePageVersion=0
SavePowerSelect=0
LODHeight=0
StraightLineCorrectEn=0
RippleCtrlEn=0
link_website=https://www.qel-gaming.example/
link_support=https://www.qel-gaming.example/support
link_privacy=https://www.qel-gaming.example/privacy

[Reset]
; Factory values: a keyboard or mouse reset copies them into [Set].
SleepTime=10
PDTime=30
LODHeight=0
StraightLineCorrectEn=0
RippleCtrlEn=0

[CloseConfig]
; 0 minimise to the notification area, 1 exit.
CloseOption=0
; 1 asks each time.
Remind=1

[PublicLed]
LedModeCount=14
BrightnessMax=5
SpeedMax=5
ColourSlots=7

[Device]
; Empty: the real HID devices; otherwise the folder of the virtual device bus.
VirtualBusFolder=
SendDelayMs=50
PollDelayMs=20

[Catalogue]
ZipPassword=Wd5NqT8xLm2RjV0kY
BlePassPhrase=Qa71LpX0zR4tNw8bYc3K

[Update]
; Addresses of the version window (the version files give the others).
; The installer "btn_TempBtn" downloads into the folder "123" beside the program.
InstallerURL=https://www.qel-gaming.example/download/QelConfig-setup.run
; The document "btn_OpenPdf" opens (http, https or file addresses only).
DocumentURL=https://www.qel-gaming.example/download/QelConfig-manual.pdf
; Asked by the connectivity test "btn_Online": any reply means connected.
OnlineCheckURL=http://nmcheck.gnome.org/check_network_status.txt
)setini";

// Why the file cannot serve as the settings, or nullopt when it can.
std::optional<std::string> whyUnreadable(const fs::path& file) {
  // The checks run from cheapest to costliest and the first failure gives the reason. A status
  // error leaves the type other than regular, so a missing path reads "not a regular file".
  std::error_code ec;
  const auto status = fs::status(file, ec);
  if (status.type() != fs::file_type::regular) return std::string("not a regular file");
  const auto size = fs::file_size(file, ec);
  // A failed size query is treated the same as a file over the cap.
  if (ec || size > ini::kMaxFileBytes) return "larger than " + std::to_string(ini::kMaxFileBytes) + " bytes";
  if (!readFile(file, ini::kMaxFileBytes)) return std::string("cannot be read");
  // Both keys must hold non-empty text, because the window needs its instance name and skin folder
  // to start.
  for (const char* key : {"MutexName", "ResPath"}) {
    if (ini::readString(file, "Init", key).empty()) return std::string("no [Init] ") + key;
  }
  return std::nullopt;
}

std::string factoryText(const fs::path& file, const fs::path& factoryFile) {
  std::error_code ec;
  // The equivalence test keeps a broken file from being rebuilt from itself when the two paths
  // name one file. When the working file is missing, equivalent reports an error and false, so the
  // factory file is still tried.
  if (!factoryFile.empty() && !fs::equivalent(file, factoryFile, ec) && !whyUnreadable(factoryFile)) {
    // If the read fails even after the check passed, the built-in copy is used.
    if (auto bytes = readFile(factoryFile, ini::kMaxFileBytes)) return std::move(*bytes);
  }
  return std::string(kBuiltInSettings);
}

}  // namespace

std::string_view builtInSettingsText() { return kBuiltInSettings; }

SettingsFileState ensureSettingsFile(const fs::path& file, const fs::path& factoryFile) {
  std::error_code ec;
  // symlink_status counts a dangling link as present. whyUnreadable follows the link, finds no
  // regular file, and the result becomes Replaced rather than Recreated.
  const bool missing = !fs::exists(fs::symlink_status(file, ec));
  // Stays Recreated only on the missing path.
  SettingsFileState done = SettingsFileState::Recreated;
  if (!missing) {
    const auto why = whyUnreadable(file);
    if (!why) return SettingsFileState::Intact;
    reportUnreadableFile(file, *why);
    done = SettingsFileState::Replaced;
  }
  std::string error;
  // On a failed write the old file (or none) stays as it is, and the caller goes on with whatever
  // it finds.
  if (!writeFileAtomically(file, factoryText(file, factoryFile), &error)) {
    debugLog("settings: cannot rebuild " + file.string() + ": " + error);
    return SettingsFileState::Unusable;
  }
  debugLog("settings: " + file.string() + (missing ? " was missing" : " was unreadable") +
           "; rebuilt from the factory values");
  return done;
}

}  // namespace qel
