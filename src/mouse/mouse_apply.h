#pragma once
// One write of the mouse configuration: a request from the page (one command kind,
// or the whole profile compared with the mouse by its stamps), run against a copy
// of the model taken when the request was accepted. The run reports through the
// message hub only (progress, the macro page refresh, the status timer, and the
// end with its result); the page takes the result into its model on its own thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "device/apply_rules.h"
#include "device/device_link.h"
#include "knowledge/device_stamps.h"
#include "messaging/message_hub.h"
#include "mouse/mouse_device_image.h"
#include "mouse/mouse_macros.h"
#include "mouse/mouse_model.h"

namespace qel::mouse {

// The page's flags a run consumes. The page clears force, allProfiles,
// profileChangePending, followMouse and suppressProgress when it starts a run, and
// the four settings flags when the result says so.
struct MouseApplyFlags {
  bool force = false;                 // import or reset: write the profile whatever the stamps say
  bool allProfiles = false;           // the whole configuration changed: buttons first, stamps of 0 ... 2
  bool profileChangePending = false;  // the page switched profile: select it on the mouse
  bool followMouse = false;           // take the mouse's current profile and values
  bool suppressProgress = false;      // no progress display
  bool fireChanged = false;           // the fire value changed: rewrite every fire key
  bool sleepTimeChanged = false;
  bool powerDownTimeChanged = false;
  bool lineRippleChanged = false;
  bool liftOffChanged = false;

  bool operator==(const MouseApplyFlags&) const = default;
};

struct MouseApplyRequest {
  int kind = 0;        // the operation to send (device::op: 2 ... 9)
  int profile = 0;     // the page's current profile
  bool full = false;   // compare with the mouse and write the whole profile
  int currentKey = 0;  // page button index for kind 4
  MouseApplyFlags flags;
};

// What a run needs; taken by value, so the page may go on while it runs.
struct MouseApplyJob {
  MouseApplyRequest request;
  MouseModel model;
  MouseDeviceImage image;  // the previous image (a lighting mode without code keeps the old one)
  MacroSnapshot macros;
  MacroImageBuilder imageBuilder;  // empty: the macro module's image
  // The third byte of the mouse's status answer as the page last stored it: 1 is a
  // cable connection, which takes every command at the first try (write count 1).
  int connectionByte = 0;
  std::filesystem::path deviceFolder;
  std::filesystem::path settingsFile;
  // False while a damaged working file could not be kept aside: the run then writes
  // neither the working file nor the DPI steps.
  bool saveWorkingFile = true;
  // Draws a configuration stamp; empty = a generator seeded from the system.
  std::function<std::uint16_t()> drawStamp;
  MessageHub* hub = nullptr;  // not owned; null sends no messages
  WindowId mainWindow = kNoWindow;

  // Takes in a request made later, while this one waited for the run under way: the
  // later model wins, the flags of both are kept, and two different requests (or one
  // beside a full one) become one forced full write that carries them all.
  void merge(MouseApplyJob&& later);
};

struct MouseApplyResult {
  device::ApplyOutcome outcome = device::ApplyOutcome::Unchanged;
  bool fullCheck = false;      // the request compared stamps
  bool stampsMatched = false;  // ... and the mouse held this configuration
  bool fullWrite = false;      // the whole profile was written
  bool wroteAnything = false;  // commands went out and the stamp was renewed
  int commandsSent = 0;
  int commandsFailed = 0;
  bool macroTooLong = false;                     // a macro did not fit the device: the page shows "maxMacroWarn"
  std::vector<std::string> buttonsWithoutMacro;  // control names of buttons left without a function
  std::optional<int> mouseProfile;               // the mouse's profile, taken by a page that follows it
  int lightingMode = -1;                         // read back from the mouse (-1: not read or unknown)
  int dpiLevel = -1;
  int reportRate = -1;
  int profile = 0;                  // the profile the run worked on
  int lightingModeShown = 0;        // for "btn_MouseLed_LedMode"
  ConfigStamps stamps{};            // the stamps after the run
  bool clearSettingsFlags = false;  // the four settings flags were consumed
  MouseDeviceImage image;           // for the next run
};

// Runs the request on the calling thread (the worker's body; tools call it directly).
// Every value is brought into range (clampMouseValues) before anything is sent. A
// stop request ends a full write between two steps, its stamps left invalid.
MouseApplyResult runMouseApply(device::DeviceLink& link, MouseApplyJob job, std::stop_token stop = {});

// Takes a run's outcome into the page's model: the mouse's profile, the values
// read back, the stamps.
void applyResultToModel(const MouseApplyResult& result, MouseModel& model);

}  // namespace qel::mouse
