#pragma once
// The apply run: full check with stamps, full send or plain write, new stamps. It
// talks to the keyboard through the device link and to the main window through the
// reporter, and works on the job's own copy of the model. The page's file work (new
// stamps into "RANDOM", the slot's profile file, "CurProfile") follows when the page
// takes the result (KeyboardSession::completeApply), on the page's thread.

#include <stop_token>

#include "device/device_link.h"
#include "keyboard/apply_job.h"
#include "keyboard/apply_reporter.h"

namespace qel::keyboard {

// The write count: 1 when the connection state is 1 or the link is in Bluetooth mode,
// else "WriteTimes" (at least 1).
int applyWriteCount(int writeTimes, int connectionState, bool bluetooth);

// A reported onboard profile: 0 and 1 are taken as they are, anything else as 0.
int acceptedProfile(int reported);

// Runs on the calling thread; returns when the run is over. A stop request ends the
// run between two commands (outcome Stopped).
ApplyResult runApply(ApplyJob& job, device::DeviceLink& link, const ApplyReporter& reporter, std::stop_token stop = {});

}  // namespace qel::keyboard
