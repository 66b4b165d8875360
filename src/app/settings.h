#pragma once
// The application settings file "res/Set.ini" below the program folder, and the
// start-up rules that depend on it. Every value is read afresh from the file (numbers
// as text converted decimally: missing or non-numeric reads 0; texts empty when missing),
// so settings written by one window are seen at once by the others.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace qel {

// The folder of the running program. When that folder has no "res/Set.ini" but the
// program was built from a source tree (it lies in the build folder of a tree that has
// one), the source tree's root is used, so that tests and tools run straight from the
// build folder.
std::filesystem::path findProgramFolder();
// The same rule for a given program path (for tests).
std::filesystem::path findProgramFolder(const std::filesystem::path& executable);

std::filesystem::path settingsFilePath(const std::filesystem::path& programFolder);

// The program's arguments as one text, separated by single blanks (without the program).
std::string commandLineText(int argc, const char* const* argv);
// Only the exact whole command line "-silent" counts: no blanks around it, no capitals.
bool isSilentCommandLine(std::string_view commandLine);

// Factory values of the "Reset" section: a keyboard or mouse reset copies them into "Set".
struct ResetValues {
  int sleepTime = 0;
  int pdTime = 0;
  int lodHeight = 0;
  int straightLineCorrectEn = 0;
  int rippleCtrlEn = 0;
};

class AppSettings {
 public:
  explicit AppSettings(std::filesystem::path file);
  static AppSettings forProgramFolder(const std::filesystem::path& programFolder);

  const std::filesystem::path& file() const { return file_; }

  // [Init]
  // The instance name: names the single-instance lock and the main window.
  std::string mutexName() const;
  std::string resPath() const;
  bool setResPath(std::string_view skinFolder) const;
  std::string preResPath1() const;
  std::string preResPath2() const;
  // "./" followed by ResPath: the resource folder text the pages build paths from.
  std::string resourceFolderText() const;

  // [Set]
  int automaticallyOpenEn() const;
  bool setAutomaticallyOpenEn(int value) const;
  int automaticallyHideEn() const;
  bool setAutomaticallyHideEn(int value) const;
  std::string softName() const;
  int language() const;
  bool setLanguage(int index) const;
  // 1 while no language was picked by the user: the language follows the desktop's.
  int languageFromDesktop() const;
  bool setLanguageFromDesktop(int value) const;
  int dpiPopEn() const;
  bool setDpiPopEn(int value) const;
  int overallLightControlEn() const;
  bool setOverallLightControlEn(int value) const;
  int sleepTime() const;
  bool setSleepTime(int value) const;
  int pdTime() const;
  bool setPdTime(int value) const;
  int onlyOnePageVersion() const;
  int savePowerSelect() const;
  bool setSavePowerSelect(int value) const;
  int lodHeight() const;
  bool setLodHeight(int value) const;
  int straightLineCorrectEn() const;
  bool setStraightLineCorrectEn(int value) const;
  int rippleCtrlEn() const;
  bool setRippleCtrlEn(int value) const;
  // The web address opened by a settings-window control whose name contains "link_".
  std::string linkAddress(std::string_view controlName) const;

  // [Reset]
  ResetValues resetValues() const;

  // [CloseConfig]
  int closeOption() const;
  bool setCloseOption(int value) const;
  int remind() const;
  bool setRemind(int value) const;

  // [PublicLed]: every entry with a value, converted decimally. Entries longer than 199
  // UTF-16 units are skipped whole rather than read under a cut name.
  std::map<std::string, int> publicLed() const;

  // [Device]: empty folder = the real HID devices; otherwise the virtual device bus.
  std::string virtualBusFolder() const;
  // Waits after each report sent and between status polls, in milliseconds; missing or
  // not positive gives 50 and 20.
  int sendDelayMs() const;
  int pollDelayMs() const;

  // [Catalogue]: the secrets of the device catalogue files; missing or empty gives the
  // values the shipped files were made with.
  std::string zipPassword() const;
  std::string blePassPhrase() const;

  // Started by the log-on entry with the window hidden: both flags set and the command
  // line exactly "-silent".
  bool startsHidden(std::string_view commandLine) const;

 private:
  std::string text(std::string_view section, std::string_view key) const;
  std::string skinFolderSetting(std::string_view key, std::string_view shipped) const;
  int number(std::string_view section, std::string_view key) const;
  bool write(std::string_view section, std::string_view key, int value) const;

  std::filesystem::path file_;
};

}  // namespace qel
