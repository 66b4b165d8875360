/*
 * Combines apply requests. ApplyFlags::merge ORs every request flag and stays silent only when
 * both are silent. ApplyJob::merge keeps the later job's data but turns two different plain edits,
 * or a plain edit beside a check, into a full check with a forced full write.
 */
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

bool ApplyJob::plainEdit() const {
  return !flags.fullCheck && !flags.sleepTime && !flags.powerDownTime && !flags.fireKey;
}

void ApplyJob::merge(ApplyJob&& later) {
  const bool sameEdit = plainEdit() && later.plainEdit() && commandClass == later.commandClass &&
                        editedButton == later.editedButton && fnLayer == later.fnLayer;
  const bool anEdit = plainEdit() || later.plainEdit();
  ApplyFlags flags = this->flags;
  flags.merge(later.flags);
  // Example: a plain edit of one button followed by a plain edit of another differs in
  // editedButton, so the merged job writes the whole profile.
  if (anEdit && !sameEdit) {
    flags.fullCheck = true;
    flags.forceFullWrite = true;
  }
  *this = std::move(later);
  this->flags = flags;
}

}  // namespace qel::keyboard
