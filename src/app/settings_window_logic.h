#pragma once
// What the settings window does with each choice, without the window: every choice is
// written at once to the settings file and, where a device must follow, announced to
// the main window (messages 2037 ... 2073). The UI layer maps its controls onto these
// calls and shows the values they return.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/autostart.h"
#include "app/settings.h"
#include "app/settings_window_values.h"
#include "messaging/message_hub.h"

namespace qel {

// The window's state as read from the settings file when it opens.
struct SettingsWindowState {
  bool autostart = false;
  bool startHidden = false;
  int language = 0;
  bool powerSaving = false;
  bool straightLine = false;
  bool ripple = false;
  int liftOff = 0;
  int sleepTime = kSleepTimeMin;  // clamped to 1 ... 60
  int powerDownTime = 0;          // as stored; the window clamps it to its slider
  bool dpiPopup = false;
  bool overallLight = false;
  int closeOption = 0;  // 0 minimise, 1 exit
  int remind = 1;       // "Remind": 1 asks on close each time
};

class SettingsWindowLogic {
 public:
  struct Context {
    AppSettings settings;
    MessageHub* hub = nullptr;  // may be null: nothing is announced
    WindowId mainWindow = kNoWindow;
    AutostartPlace autostart;
    // True while the mouse page writes to the mouse: time changes are then saved only.
    std::function<bool()> mouseBusy;
    AddressOpener openAddress = openWebAddress;
  };

  explicit SettingsWindowLogic(Context context);

  SettingsWindowState readState() const;
  const AppSettings& settings() const { return context_.settings; }

  // "opt_automaticallyOpen": writes both flags (start hidden goes off with autostart)
  // and sets or removes the autostart entry. Returns whether start hidden is now on.
  bool setAutostart(bool on);
  // "opt_automaticallyHide": rewrites the entry so that it carries or drops " -silent".
  void setStartHidden(bool on);
  void setDpiPopup(bool on);      // "opt_dpipopck"
  void setOverallLight(bool on);  // "opt_lightmode"
  void setPowerSaving(bool on);   // "intell_save_power": 2060
  // "StraightLineCorrection" / "RippleControlEn": both written, then 2062.
  void setStraightLineAndRipple(bool straightLine, bool ripple);
  // An option of the group "LODHeight" chosen: returns the index kept (2063 carries it).
  int chooseLiftOff(int optionIndex);
  // Sleep and power-down times: clamped, written, announced (2061, 2066) unless the
  // mouse is busy. Return the value to show.
  int commitSleepTime(int minutes);
  int commitPowerDownTime(int value, int sliderMinimum, int sliderMaximum);
  // An item of "btn_language": 2039 with the code as a std::shared_ptr<const std::string>
  // payload. False for a code outside the language table.
  bool chooseLanguage(std::string_view code);
  // "btn_update", labelled "check for updates": 2037 (0, 0), so the main window asks the
  // server first and tells the user what it found; the window then closes.
  void requestUpdate();
  void close();  // "btn_close": 2056
  // "Minimize" (0) or "Exit" (1): 2073 (option, -1).
  void chooseCloseOption(int option);
  // "RemindAgain" toggled: the box reads "do not ask again", so the value sent is
  // "Remind" (1 when the box is unchecked): 2073 (-1, remind).
  void setRemindAgainBox(bool checked);
  // A control whose name starts with "link_": opens the web address stored under its
  // name in [Set]. False for an empty or non-web value (nothing is opened).
  bool openLink(std::string_view controlName);

 private:
  void announce(int id, std::int64_t wParam, std::int64_t lParam, bool queued = false) const;
  bool mouseBusy() const { return context_.mouseBusy && context_.mouseBusy(); }

  Context context_;
  int liftOff_ = 0;
};

}  // namespace qel
