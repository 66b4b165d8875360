#include "keyboard/apply_job.h"

namespace qel::keyboard {

void ApplyFlags::merge(const ApplyFlags& other) {
  fullCheck = fullCheck || other.fullCheck;
  forceFullWrite = forceFullWrite || other.forceFullWrite;
  allProfilesChange = allProfilesChange || other.allProfilesChange;
  profileSwitch = profileSwitch || other.profileSwitch;
  fireKey = fireKey || other.fireKey;
  sleepTime = sleepTime || other.sleepTime;
  powerDownTime = powerDownTime || other.powerDownTime;
  silent = silent && other.silent;
}

bool ApplyFlags::any() const {
  return fullCheck || forceFullWrite || allProfilesChange || profileSwitch || fireKey || sleepTime || powerDownTime;
}

}  // namespace qel::keyboard
