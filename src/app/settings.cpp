/*
 * Locates the program folder, and reads and writes the settings INI file "res/Set.ini" inside it
 * through AppSettings. Each getter passes one section and key to the ini helpers, and each setter
 * writes one key and returns the writer's result. findProgramFolder takes the executable's folder
 * when it holds the settings file. Otherwise it walks up through the parent folders, accepting a
 * source tree, or the source tree a CMake build was configured from, when that tree has the
 * settings file. A few getters add rules on top: skin folders must stay inside the program folder,
 * device delays fall back when not positive, catalogue values fall back to the CatalogueOptions
 * defaults, and PublicLed is read whole.
 */
#include "app/settings.h"

#include <algorithm>
#include <optional>

#include "knowledge/catalogue_options.h"
#include "platform/contained_path.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/ini_profile.h"
#include "platform/text.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsFile = "res/Set.ini";
// The reader keeps a "PublicLed" entry in 200 units, its NUL included.
constexpr std::size_t kMaxLedEntryUnits = 199;
// Used when SendDelayMs reads as zero or less; the poll delay below works the same way with 20.
constexpr int kDefaultSendDelayMs = 50;
constexpr int kDefaultPollDelayMs = 20;

bool hasSettings(const fs::path& folder) {
  std::error_code ec;
  return fs::is_regular_file(folder / kSettingsFile, ec);
}

// The source tree a CMake build folder was configured from.
std::optional<fs::path> sourceTreeOfBuild(const fs::path& buildFolder) {
  std::error_code ec;
  const auto cache = buildFolder / "CMakeCache.txt";
  if (!fs::is_regular_file(cache, ec)) return std::nullopt;
  // The cache is read with an 8 MiB limit; an unreadable cache means no source tree.
  const auto text = readFile(cache, 8u * 1024u * 1024u);
  if (!text) return std::nullopt;
  constexpr std::string_view kKey = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  for (const auto& line : splitFields(*text, '\n')) {
    // rfind(kKey, 0) matches the key only at the start of a line.
    if (line.rfind(kKey, 0) != 0) continue;
    std::string value = line.substr(kKey.size());
    // A cache with CRLF line ends leaves '\r' at the end of the value; dropping it keeps it out of
    // the path.
    if (!value.empty() && value.back() == '\r') value.pop_back();
    // The first matching line decides even when that tree has no settings; the caller checks for
    // them.
    return fs::path(value);
  }
  return std::nullopt;
}

}  // namespace

fs::path findProgramFolder(const fs::path& executable) {
  const auto folder = executable.parent_path();
  // A folder with res/Set.ini next to the executable is returned without any walk.
  if (hasSettings(folder)) return folder;
  std::error_code ec;
  for (fs::path dir = folder; !dir.empty();) {
    // Example: an executable in /w/build/bin, with /w/build/CMakeCache.txt naming /w and a
    // /w/res/Set.ini, gives /w at the /w/build step, before the walk reaches /w itself.
    if (fs::is_regular_file(dir / "CMakeLists.txt", ec) && hasSettings(dir)) return dir;
    if (const auto source = sourceTreeOfBuild(dir); source && hasSettings(*source)) return *source;
    auto parent = dir.parent_path();
    // The root is its own parent, so the walk ends there.
    if (parent == dir) break;
    dir = std::move(parent);
  }
  // With nothing found, the executable's folder is returned even without settings, and the
  // settings path then names a file that is not there.
  return folder;
}

fs::path findProgramFolder() {
  std::error_code ec;
  // /proc/self/exe is the Linux link to the running executable.
  const auto executable = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    debugLog("settings: cannot find the program's path: " + ec.message());
    // Falls back to the working folder; current_path with an error code returns an empty path if
    // it fails too.
    return fs::current_path(ec);
  }
  return findProgramFolder(executable);
}

fs::path settingsFilePath(const fs::path& programFolder) { return programFolder / kSettingsFile; }

std::string commandLineText(int argc, const char* const* argv) {
  std::string text;
  // Arguments from argv[1] on are joined with single spaces and argv[0] is left out, so "app
  // -silent" gives "-silent".
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

// Only the exact text matches; "-silent -x" and "-SILENT" do not.
bool isSilentCommandLine(std::string_view commandLine) { return commandLine == "-silent"; }

AppSettings::AppSettings(fs::path file) : file_(std::move(file)) {}

AppSettings AppSettings::forProgramFolder(const fs::path& programFolder) {
  return AppSettings(settingsFilePath(programFolder));
}

std::string AppSettings::text(std::string_view section, std::string_view key) const {
  return ini::readString(file_, section, key);
}

int AppSettings::number(std::string_view section, std::string_view key) const {
  return ini::readNumber(file_, section, key);
}

bool AppSettings::write(std::string_view section, std::string_view key, int value) const {
  return ini::writeInt(file_, section, key, value);
}

std::string AppSettings::mutexName() const { return text("Init", "MutexName"); }
// Skin folders are joined to the program folder: a name that would lead out of it
// (absolute, or climbing above it) is not used, and the shipped folder stands in.
std::string AppSettings::skinFolderSetting(std::string_view key, std::string_view shipped) const {
  std::string value = text("Init", key);
  if (staysInsideFolder(value)) return value;
  debugLog("settings: [Init] " + std::string(key) + " \"" + value + "\" leads out of the program folder; using " +
           std::string(shipped));
  return std::string(shipped);
}

std::string AppSettings::resPath() const { return skinFolderSetting("ResPath", "res/res_default"); }
bool AppSettings::setResPath(std::string_view skinFolder) const {
  return ini::writeString(file_, "Init", "ResPath", skinFolder);
}
std::string AppSettings::preResPath1() const { return skinFolderSetting("PreResPath1", "res/res_default"); }
std::string AppSettings::preResPath2() const { return skinFolderSetting("PreResPath2", "res/res_black"); }
// With the shipped ResPath this gives "./res/res_default".
std::string AppSettings::resourceFolderText() const { return "./" + resPath(); }

int AppSettings::automaticallyOpenEn() const { return number("Set", "AutomaticallyOpenEn"); }
bool AppSettings::setAutomaticallyOpenEn(int value) const { return write("Set", "AutomaticallyOpenEn", value); }
int AppSettings::automaticallyHideEn() const { return number("Set", "AutomaticallyHideEn"); }
bool AppSettings::setAutomaticallyHideEn(int value) const { return write("Set", "AutomaticallyHideEn", value); }
std::string AppSettings::softName() const { return text("Set", "SoftName"); }
int AppSettings::language() const { return number("Set", "Language"); }
bool AppSettings::setLanguage(int index) const { return write("Set", "Language", index); }
int AppSettings::languageFromDesktop() const { return number("Set", "LanguageFromDesktop"); }
bool AppSettings::setLanguageFromDesktop(int value) const { return write("Set", "LanguageFromDesktop", value); }
int AppSettings::dpiPopEn() const { return number("Set", "DpiPopEn"); }
bool AppSettings::setDpiPopEn(int value) const { return write("Set", "DpiPopEn", value); }
int AppSettings::overallLightControlEn() const { return number("Set", "OverallLightControlEn"); }
bool AppSettings::setOverallLightControlEn(int value) const { return write("Set", "OverallLightControlEn", value); }
int AppSettings::sleepTime() const { return number("Set", "SleepTime"); }
bool AppSettings::setSleepTime(int value) const { return write("Set", "SleepTime", value); }
int AppSettings::pdTime() const { return number("Set", "PDTime"); }
bool AppSettings::setPdTime(int value) const { return write("Set", "PDTime", value); }
int AppSettings::onlyOnePageVersion() const { return number("Set", "OnlyOnePageVersion"); }
int AppSettings::savePowerSelect() const { return number("Set", "SavePowerSelect"); }
bool AppSettings::setSavePowerSelect(int value) const { return write("Set", "SavePowerSelect", value); }
int AppSettings::lodHeight() const { return number("Set", "LODHeight"); }
bool AppSettings::setLodHeight(int value) const { return write("Set", "LODHeight", value); }
int AppSettings::straightLineCorrectEn() const { return number("Set", "StraightLineCorrectEn"); }
bool AppSettings::setStraightLineCorrectEn(int value) const { return write("Set", "StraightLineCorrectEn", value); }
int AppSettings::rippleCtrlEn() const { return number("Set", "RippleCtrlEn"); }
bool AppSettings::setRippleCtrlEn(int value) const { return write("Set", "RippleCtrlEn", value); }
std::string AppSettings::linkAddress(std::string_view controlName) const { return text("Set", controlName); }

ResetValues AppSettings::resetValues() const {
  ResetValues values;
  values.sleepTime = number("Reset", "SleepTime");
  values.pdTime = number("Reset", "PDTime");
  values.lodHeight = number("Reset", "LODHeight");
  values.straightLineCorrectEn = number("Reset", "StraightLineCorrectEn");
  values.rippleCtrlEn = number("Reset", "RippleCtrlEn");
  return values;
}

int AppSettings::closeOption() const { return number("CloseConfig", "CloseOption"); }
bool AppSettings::setCloseOption(int value) const { return write("CloseConfig", "CloseOption", value); }
int AppSettings::remind() const { return number("CloseConfig", "Remind"); }
bool AppSettings::setRemind(int value) const { return write("CloseConfig", "Remind", value); }

std::map<std::string, int> AppSettings::publicLed() const {
  std::map<std::string, int> table;
  // The section comes back in a fixed buffer of ini::kSectionBuffer units, as NUL-separated
  // "name=value" entries ended by an empty one.
  std::u16string buffer(ini::kSectionBuffer, u'\0');
  ini::getPrivateProfileSection(u"PublicLed", buffer.data(), ini::kSectionBuffer, file_);
  std::u16string_view rest(buffer);
  // Stops at the empty entry or at the end of the buffer, whichever comes first.
  while (!rest.empty() && rest.front() != 0) {
    const auto entry = rest.substr(0, rest.find(u'\0'));
    // std::min keeps remove_prefix in range when the last entry runs to the buffer's end with no
    // NUL after it (find gives npos and the entry is the rest).
    rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
    // An entry over 199 units is logged with its first 40 units and skipped.
    if (entry.size() > kMaxLedEntryUnits) {
      debugLog("settings: PublicLed entry of " + std::to_string(entry.size()) +
               " units skipped: " + toUtf8(entry.substr(0, 40)));
      continue;
    }
    const auto eq = entry.find(u'=');
    // An entry with no '=' or with nothing after it is skipped; otherwise the text after '=' goes
    // through parseLeadingInt.
    if (eq == std::u16string_view::npos || eq + 1 == entry.size()) continue;
    // The first entry of a name wins, as with every other key of the file.
    table.emplace(toUtf8(entry.substr(0, eq)), parseLeadingInt(toUtf8(entry.substr(eq + 1))));
  }
  return table;
}

std::string AppSettings::virtualBusFolder() const { return text("Device", "VirtualBusFolder"); }

int AppSettings::sendDelayMs() const {
  const int value = number("Device", "SendDelayMs");
  // A SendDelayMs of 0 or a negative value gives 50.
  return value > 0 ? value : kDefaultSendDelayMs;
}

int AppSettings::pollDelayMs() const {
  const int value = number("Device", "PollDelayMs");
  return value > 0 ? value : kDefaultPollDelayMs;
}

std::string AppSettings::zipPassword() const {
  auto value = text("Catalogue", "ZipPassword");
  // An empty setting takes the value of a default-constructed CatalogueOptions; blePassPhrase
  // below falls back the same way.
  return value.empty() ? CatalogueOptions{}.zipPassword : value;
}

std::string AppSettings::blePassPhrase() const {
  auto value = text("Catalogue", "BlePassPhrase");
  return value.empty() ? CatalogueOptions{}.blePassPhrase : value;
}

bool AppSettings::startsHidden(std::string_view commandLine) const {
  // Starting hidden needs all three: automatic opening on, automatic hiding on, and a command line
  // that is exactly "-silent".
  return automaticallyOpenEn() != 0 && automaticallyHideEn() != 0 && isSilentCommandLine(commandLine);
}

}  // namespace qel
