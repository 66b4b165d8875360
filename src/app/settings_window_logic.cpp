/*
 * Turns each choice in the settings window into an immediate write to AppSettings. Where a device
 * must follow, announce also sends a message to the main window through the hub. readState reads
 * everything once when the window opens. liftOff_ caches the lift-off index so that a meaningless
 * option keeps the value in use. Messages after which the window may be destroyed are posted
 * rather than sent.
 */
#include "app/settings_window_logic.h"

#include "app/language_table.h"
#include "messaging/messages.h"
#include "platform/debug_log.h"

namespace qel {

SettingsWindowLogic::SettingsWindowLogic(Context context) : context_(std::move(context)) {
  // Seeding from the file lets liftOffChoice keep the stored index, instead of 0, when the first
  // option chosen is out of range.
  liftOff_ = context_.settings.lodHeight();
}

SettingsWindowState SettingsWindowLogic::readState() const {
  const AppSettings& s = context_.settings;
  SettingsWindowState state;
  state.autostart = s.automaticallyOpenEn() != 0;
  // AutomaticallyHideEn=1 still shows as off while autostart is off.
  state.startHidden = state.autostart && s.automaticallyHideEn() != 0;
  state.language = s.language();
  state.powerSaving = s.savePowerSelect() != 0;
  state.straightLine = s.straightLineCorrectEn() != 0;
  state.ripple = s.rippleCtrlEn() != 0;
  state.liftOff = s.lodHeight();
  // A missing SleepTime (read as 0) shows as 1. The power-down time is left raw for the window's
  // slider.
  state.sleepTime = clampSleepTime(s.sleepTime());
  state.powerDownTime = s.pdTime();
  state.dpiPopup = s.dpiPopEn() != 0;
  state.overallLight = s.overallLightControlEn() != 0;
  // Any value other than 1 becomes 0, and any non-zero Remind becomes 1.
  state.closeOption = s.closeOption() == 1 ? 1 : 0;
  state.remind = s.remind() != 0 ? 1 : 0;
  return state;
}

// Without a hub nothing is announced, but the settings writes made by the callers still happen.
void SettingsWindowLogic::announce(int id, std::int64_t wParam, std::int64_t lParam, bool queued) const {
  if (!context_.hub) return;
  WindowMessage message{id, wParam, lParam, {}};
  // Messages after which the main window may destroy this window are queued, so that
  // it is not destroyed inside its own click.
  if (queued) {
    context_.hub->post(context_.mainWindow, std::move(message));
  } else {
    context_.hub->send(context_.mainWindow, std::move(message));
  }
}

bool SettingsWindowLogic::setAutostart(bool on) {
  const AppSettings& s = context_.settings;
  // The hide flag is then set to on and its previous value. Turning autostart off clears it, and
  // turning it on restores whatever was stored before. applyAutostartSettings reads both flags
  // back.
  s.setAutomaticallyOpenEn(on ? 1 : 0);
  const bool hidden = on && s.automaticallyHideEn() != 0;
  s.setAutomaticallyHideEn(hidden ? 1 : 0);
  applyAutostartSettings(s, context_.autostart);
  return hidden;
}

void SettingsWindowLogic::setStartHidden(bool on) {
  context_.settings.setAutomaticallyHideEn(on ? 1 : 0);
  applyAutostartSettings(context_.settings, context_.autostart);
}

void SettingsWindowLogic::setDpiPopup(bool on) { context_.settings.setDpiPopEn(on ? 1 : 0); }

void SettingsWindowLogic::setOverallLight(bool on) { context_.settings.setOverallLightControlEn(on ? 1 : 0); }

void SettingsWindowLogic::setPowerSaving(bool on) {
  context_.settings.setSavePowerSelect(on ? 1 : 0);
  announce(msg::kPowerSaving, on ? 1 : 0, 0);
}

void SettingsWindowLogic::setStraightLineAndRipple(bool straightLine, bool ripple) {
  context_.settings.setStraightLineCorrectEn(straightLine ? 1 : 0);
  context_.settings.setRippleCtrlEn(ripple ? 1 : 0);
  announce(msg::kStraightLineRipple, straightLine ? 1 : 0, ripple ? 1 : 0);
}

int SettingsWindowLogic::chooseLiftOff(int optionIndex) {
  // For example, with liftOff_ 1 and option 5 the index stays 1, and it is still written and
  // announced.
  liftOff_ = liftOffChoice(optionIndex, liftOff_);
  context_.settings.setLodHeight(liftOff_);
  announce(msg::kLiftOff, liftOff_, 0);
  return liftOff_;
}

int SettingsWindowLogic::commitSleepTime(int minutes) {
  const int value = clampSleepTime(minutes);
  context_.settings.setSleepTime(value);
  // While the mouse is busy the value is only saved. The write that is running is not disturbed.
  if (!mouseBusy()) announce(msg::kMouseSleepTime, value, 0);
  return value;
}

int SettingsWindowLogic::commitPowerDownTime(int value, int sliderMinimum, int sliderMaximum) {
  // The slider's bounds come from the caller; reversed bounds are swapped by clampToRange.
  const int clamped = clampToRange(value, sliderMinimum, sliderMaximum);
  context_.settings.setPdTime(clamped);
  if (!mouseBusy()) announce(msg::kPowerDownTime, clamped, 0);
  return clamped;
}

bool SettingsWindowLogic::chooseLanguage(std::string_view code) {
  // Only the code is checked here. The settings are written by the main window when it handles
  // 2039.
  if (languageIndexOfCode(code) < 0) {
    debugLog("settings: unknown language code \"" + std::string(code) + "\"");
    return false;
  }
  // Without a hub a valid code still returns true, though nothing is sent.
  if (!context_.hub) return true;
  // Built by hand because announce always sends an empty payload, and this message carries the
  // code.
  WindowMessage message{msg::kChangeLanguage, 0, 0, std::make_shared<const std::string>(code)};
  context_.hub->send(context_.mainWindow, std::move(message));
  return true;
}

void SettingsWindowLogic::requestUpdate() { announce(msg::kUpdate, 0, 0, true); }

void SettingsWindowLogic::close() { announce(msg::kDestroySetting, 0, 0, true); }

// Both close-option calls use 2073. Each fills its own half of the pair and puts -1 in the other.
void SettingsWindowLogic::chooseCloseOption(int option) { announce(msg::kCloseSettings, option == 1 ? 1 : 0, -1); }

// A checked box means do not ask again, so Remind goes out as 0.
void SettingsWindowLogic::setRemindAgainBox(bool checked) { announce(msg::kCloseSettings, -1, checked ? 0 : 1); }

bool SettingsWindowLogic::openLink(std::string_view controlName) {
  // An unknown control name gives an empty address.
  const std::string address = context_.settings.linkAddress(controlName);
  if (address.empty()) {
    debugLog("settings: no address under \"" + std::string(controlName) + "\" in [Set]");
    return false;
  }
  // Checked here as well because openAddress can be replaced by another opener that does not
  // check.
  if (!isOpenableWebAddress(address)) {
    debugLog("settings: not opening \"" + address + "\" of \"" + std::string(controlName) + "\": not a web address");
    return false;
  }
  // A null opener returns false.
  return context_.openAddress && context_.openAddress(address);
}

}  // namespace qel
