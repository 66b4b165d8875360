#pragma once
// The mouse page's edits of its model, each returning the command kind the page
// then asks to have written (message 2051 through applyMessage), and the texts of
// the DPI display. No request may be posted while a profile change is pending
// (mayRequest); one made while a write runs waits in the session for its end.

#include <cstdint>
#include <string>
#include <string_view>

#include "messaging/message_hub.h"
#include "mouse/mouse_apply.h"
#include "mouse/mouse_model.h"

namespace qel::mouse {

// Message 2051: wParam = kind | 0x80 for a full write, lParam = profile.
WindowMessage applyMessage(int kind, int profile, bool full = false);
struct ApplyMessageFields {
  int kind = 0;
  bool full = false;
  int profile = 0;
};
ApplyMessageFields applyMessageFields(const WindowMessage& message);

bool mayRequest(const MouseApplyFlags& flags);

// DPI slider "btn_MouseAdv_DpiSlider": the current level's step (0 raised to 1).
// Returns kind 6; -1 (no request) when the profile has no such level.
int setDpiStep(MouseModel& model, int profile, int sliderValue);
// Check box "chk_MouseAdv_PDIEn%d" and option group "MouseDPIOption".
int setDpiEnabled(MouseModel& model, int profile, int level, bool enabled);
int setCurrentDpiLevel(MouseModel& model, int profile, int level);
// A colour from the picker for "btn_MouseAdv_Color%d": kind 7.
int setDpiColour(MouseModel& model, int profile, int level, std::uint32_t colour);
// Fire slider "btn_MouseAdv_FireCtrl" (0 raised to 2): kind 4; the caller sets
// the fire flag. The label "lab_MouseAdv_FireValue" shows std::to_string(value).
int setFireValue(MouseModel& model, int profile, int sliderValue);
// Option group "MouseUsbRate": kind 3.
int setReportRate(MouseModel& model, int profile, int index);

// Lighting of the profile's current mode (kind 9 each): brightness and speed
// sliders (0 raised to 1), direction options, colours and their check boxes.
int setLightMode(MouseModel& model, int profile, int mode);
int setBrightness(MouseModel& model, int profile, int sliderValue);
int setSpeed(MouseModel& model, int profile, int sliderValue);
int setDirection(MouseModel& model, int profile, int direction);
int setLightColour(MouseModel& model, int profile, int index, std::uint32_t colour);
int setLightColourEnabled(MouseModel& model, int profile, int index, bool enabled);

// A value chosen in the button popup (kind 4): the old value becomes the previous
// one; macro ids are kept for values of 120 and above and cleared otherwise.
int setButtonValue(MouseModel& model, int profile, int buttonIndex, int value, std::string_view groupId = {},
                   std::string_view macroId = {});

// The DPI table row label of a step ("" when the table has no such row).
std::string dpiRowLabel(const MouseDescription& description, int step);
struct DpiSliderTexts {
  std::string minimum;  // "lab_MouseAdv_DpiSliderMin": row 1, "Null" without rows
  std::string maximum;  // "lab_MouseAdv_DpiSliderMax": "/ " and the last row's label
  std::string current;  // "CurrentDpiEditor": the current level's row
};
DpiSliderTexts dpiSliderTexts(const MouseModel& model, int profile);

// The settings window's messages 2060 ... 2066: stores the value in the page
// settings, marks the change flag, and gives the kind to request (2 for the four
// power and sensor settings, 9 for the power-saving flag, which travels in the
// lighting mode byte); -1 for another message.
int settingsChange(const WindowMessage& message, MousePageSettings& settings, MouseApplyFlags& flags);

}  // namespace qel::mouse
