/*
 * Runs one mouse write on a worker thread and merges queued write jobs. runMouseApply clamps the
 * model's values, then an ApplyRun takes one path: a full request reads the mouse's profile and
 * stamp and writes the whole profile only when the stamps differ or force is set, while a single
 * request sends one power setting, one button or one table kind. Each write converts the model
 * into the device image before sending, and a run that wrote renews the stamps in the file, the
 * model and the mouse. The run posts progress and macro messages through the hub, restarts the
 * status timer, and returns a result that applyResultToModel copies into the page's model.
 */
#include "mouse/mouse_apply.h"

#include <algorithm>
#include <memory>

#include "messaging/messages.h"
#include "mouse/mouse_commands.h"
#include "mouse/mouse_config_file.h"
#include "mouse/mouse_dpi_memory.h"
#include "mouse/mouse_page_settings.h"
#include "mouse/mouse_ranges.h"
#include "platform/debug_log.h"

namespace qel::mouse {
namespace {

// The state of one run.
class ApplyRun {
 public:
  // model_ and image_ refer into the job, so the run edits the job's model and image in place; the
  // job must outlive the run.
  ApplyRun(device::DeviceLink& link, MouseApplyJob& job, std::stop_token stop)
      : link_(link),
        job_(job),
        stop_(std::move(stop)),
        model_(job.model),
        image_(job.image),
        writer_(link, image_, job.macros, job.imageBuilder) {}

  MouseApplyResult run();

 private:
  device::CommandRecord& record() { return link_.commandRecord(device::DeviceKind::Mouse); }
  int profile() const { return model_.main.currentProfile; }
  void post(int id, std::int64_t wParam, std::int64_t lParam = 0);
  void convert() { convertToImage(model_, image_); }

  void fullRequest();
  void readBack();
  void fireRequest();
  void singleRequest();
  void saveFiles();
  void renewStamps();
  std::uint16_t drawStamp();

  // With allProfiles, stamps of profiles 0 to kProfileCount - 1 are invalidated and renewed;
  // otherwise only the current profile's.
  int firstStamp() const { return job_.request.flags.allProfiles ? 0 : profile(); }
  int lastStamp() const { return job_.request.flags.allProfiles ? kProfileCount - 1 : profile(); }

  device::DeviceLink& link_;
  MouseApplyJob& job_;
  std::stop_token stop_;
  MouseModel& model_;
  MouseDeviceImage& image_;
  MouseCommandWriter writer_;
  MouseApplyResult result_;
  std::unique_ptr<StampGenerator> generator_;
};

void ApplyRun::post(int id, std::int64_t wParam, std::int64_t lParam) {
  if (job_.hub) job_.hub->post(job_.mainWindow, WindowMessage{id, wParam, lParam, {}});
}

// A drawStamp supplied by the job wins; otherwise one generator is made on first use and reused,
// so all stamps of a run come from one sequence.
std::uint16_t ApplyRun::drawStamp() {
  if (job_.drawStamp) return job_.drawStamp();
  if (!generator_) generator_ = std::make_unique<StampGenerator>();
  return generator_->next();
}

MouseApplyResult ApplyRun::run() {
  const MouseApplyRequest& request = job_.request;
  const MouseApplyFlags& flags = request.flags;
  // A profile outside 0 to kProfileCount - 1 leaves the model's current profile as it is.
  if (request.profile >= 0 && request.profile < kProfileCount) model_.main.currentProfile = request.profile;
  if (!flags.suppressProgress) post(msg::kApplyProgress, msg::progress::kShow, request.full ? 1 : 0);

  // The write count comes from the description's writeTimes and whether the connection byte is 1;
  // the image carries it to each send.
  image_.writeCount = device::applyWriteCount(model_.description.writeTimes, job_.connectionByte == 1);

  if (request.full) {
    fullRequest();
  } else {
    if (flags.fireChanged) {
      fireRequest();
    } else {
      singleRequest();
    }
    // A single request always saves the files, writes the page settings and posts the macro
    // update, even when nothing was sent.
    saveFiles();
    if (!writeAppliedPageSettings(job_.settingsFile, model_.pageSettings)) {
      debugLog("mouse apply: settings not written to " + job_.settingsFile.string());
    }
    post(msg::kMacroUpdate, msg::macro_update::kFromMouse);
  }

  // A stopped full write returns before wroteAnything is set, so no new stamp is drawn; a check
  // that found equal stamps still renews them.
  if (result_.wroteAnything) renewStamps();
  // A write whose stamps were not found equal, and that is still Unchanged (a single request),
  // reports PlainWrite; a matched check stays Unchanged.
  if (result_.outcome == device::ApplyOutcome::Unchanged && result_.wroteAnything && !result_.stampsMatched) {
    result_.outcome = device::ApplyOutcome::PlainWrite;
  }
  // Any failed send makes the outcome DeviceLost, unless the run was stopped.
  if (writer_.failureCount() > 0 && result_.outcome != device::ApplyOutcome::Stopped) {
    result_.outcome = device::ApplyOutcome::DeviceLost;
  }

  result_.profile = profile();
  result_.lightingModeShown = model_.currentLightMode(profile());
  result_.stamps = model_.description.stamps;
  result_.commandsSent = writer_.sendCount();
  result_.commandsFailed = writer_.failureCount();
  result_.macroTooLong = writer_.tooLongCount() > 0;
  for (const int button : writer_.tooLongButtons()) result_.buttonsWithoutMacro.push_back(buttonName(button));
  if (!flags.suppressProgress) post(msg::kApplyProgress, msg::progress::kHide, request.full ? 1 : 0);
  // The status timer restarts on every path, after a stop or a failure too.
  if (job_.hub) job_.hub->startTimer(job_.mainWindow, timer::kMouseStatus, timer::kStatusInterval);
  result_.image = image_;
  return result_;
}

void ApplyRun::fullRequest() {
  const MouseApplyFlags& flags = job_.request.flags;
  result_.fullCheck = true;

  record().clear();
  record().operation = device::op::kPower;
  record().subOperation = device::power::kSelectProfile;
  // The select-profile read gives the mouse's active profile; an index above 2 is followed as
  // profile 0, e.g. 5 becomes 0.
  const bool profileRead = link_.DeviceRead(device::DeviceKind::Mouse) != 0;
  if (profileRead && flags.followMouse) {
    const int mouseProfile = record().power.index > 2 ? 0 : record().power.index;
    if (mouseProfile != profile()) {
      model_.main.currentProfile = mouseProfile;
      result_.mouseProfile = mouseProfile;
    }
  }

  record().clear();
  record().operation = device::op::kPower;
  record().subOperation = device::power::kStamp;
  const bool stampsRead = link_.DeviceRead(device::DeviceKind::Mouse) != 0;
  // The stamp is taken for the profile chosen above, so with followMouse the comparison uses the
  // mouse's profile.
  const std::uint16_t mouseStamp = record().power.levels[static_cast<std::size_t>(profile())];
  const std::uint16_t fileStamp = model_.description.stamps[static_cast<std::size_t>(profile())];
  // Both reads must answer for a match; an unanswered read always leads to a full write.
  const bool same = profileRead && stampsRead && device::stampsMatch(fileStamp, mouseStamp);

  if (!same || flags.force) {
    if (!profileRead || !stampsRead) debugLog("mouse apply: the mouse did not answer; writing the whole profile");
    convert();
    image_.writeKeysFirst = flags.allProfiles;
    image_.targetProfile = static_cast<std::uint8_t>(profile());
    // Until the new stamp is stored at the end, the file names no configuration: a
    // write cut off anywhere (a crash, a log-out, power gone) is redone in full.
    if (!invalidateStamps(job_.deviceFolder, firstStamp(), lastStamp())) {
      debugLog("mouse apply: stamps not marked as being written in " + job_.deviceFolder.string());
    }
    result_.fullWrite = true;
    result_.outcome = device::ApplyOutcome::FullWrite;
    if (!writer_.fullWrite(stop_)) {
      // The stamps in memory follow the file, so that a later check here writes again.
      for (int p = firstStamp(); p <= lastStamp(); ++p) model_.description.stamps[static_cast<std::size_t>(p)] = 0;
      result_.outcome = device::ApplyOutcome::Stopped;
      saveFiles();
      return;
    }
  } else {
    result_.stampsMatched = true;
    // With equal stamps the profile data is not rewritten; a pending profile change sends only the
    // select-profile command.
    if (flags.profileChangePending) writer_.sendRepeated(device::op::kPower, profile(), device::power::kSelectProfile);
    if (flags.followMouse || flags.profileChangePending) {
      convert();
      // readBack pulls the mouse's own lighting mode, DPI level and report rate into the model and
      // the result.
      readBack();
    }
  }
  result_.wroteAnything = true;
  saveFiles();
}

// The mouse's own lighting mode, DPI level and report rate of its current profile.
void ApplyRun::readBack() {
  const std::size_t p = static_cast<std::size_t>(profile());
  record().clear();
  record().operation = device::op::kLighting;
  if (link_.DeviceRead(device::DeviceKind::Mouse)) {
    const std::uint8_t code = record().lighting.mode & 0xBF;  // without the power-saving bit
    for (const auto& [mode, modeCode] : model_.description.lightingModes) {
      // The first description mode whose code matches without that bit wins; with no match
      // lightingMode stays -1 and the model keeps its mode.
      if ((modeCode & 0xBF) == code) {
        result_.lightingMode = mode;
        break;
      }
    }
  }
  record().clear();
  record().operation = device::op::kTable;
  if (link_.DeviceRead(device::DeviceKind::Mouse)) {
    // secondHead counts levels from 1: 3 gives level 2, while 0 or anything above kDpiLevelCount
    // is discarded.
    const int level = record().table.secondHead - 1;
    if (level >= 0 && level < kDpiLevelCount) result_.dpiLevel = level;
  }
  record().clear();
  record().operation = device::op::kReportRate;
  if (link_.DeviceRead(device::DeviceKind::Mouse)) result_.reportRate = reportRateIndex(record().triple.f1 & 0xFF);

  // These values go into the worker's model here and into the page's model through
  // applyResultToModel.
  if (result_.lightingMode != -1) {
    for (auto& mode : model_.lighting[p]) mode.currentMode = result_.lightingMode;
  }
  if (result_.dpiLevel != -1) model_.profiles[p].currentDpiLevel = result_.dpiLevel;
  if (result_.reportRate != -1) model_.profiles[p].reportRate = result_.reportRate;
}

void ApplyRun::fireRequest() {
  convert();
  const std::size_t p = static_cast<std::size_t>(profile());
  for (std::size_t j = 0; j < image_.keyList.size(); ++j) {
    const int number = image_.keyList[j];
    // Entries numbered below 0 are skipped; only buttons whose current-profile key value is the
    // fire value are resent.
    if (number < 0 || image_.keyTable[p][static_cast<std::size_t>(number)] != kFireKeyValue) continue;
    convert();
    // The button is sent by its position j in keyList, not by its number.
    writer_.sendButtonRepeated(profile(), static_cast<int>(j));
    result_.wroteAnything = true;
  }
}

void ApplyRun::singleRequest() {
  const MouseApplyRequest& request = job_.request;
  const MouseApplyFlags& flags = request.flags;
  convert();
  // A single write sends one power setting, chosen in this order; merge turns two different ones
  // into a full write.
  const int sub = flags.sleepTimeChanged       ? device::power::kSleepTime
                  : flags.powerDownTimeChanged ? device::power::kPowerDownTime
                  : flags.lineRippleChanged    ? device::power::kLineRipple
                  : flags.liftOffChanged       ? device::power::kLiftOff
                                               : 0;
  if (sub != 0) {
    writer_.sendRepeated(device::op::kPower, profile(), sub);
    result_.wroteAnything = true;
  } else if (request.kind == device::op::kKey) {
    // wroteAnything follows the writer's send count, so a button that sent nothing leaves it
    // false.
    const int before = writer_.sendCount();
    writer_.sendButtonRepeated(profile(), request.currentKey);
    result_.wroteAnything = writer_.sendCount() != before;
  } else if (request.kind == device::op::kReportRate || request.kind == device::op::kTable ||
             request.kind == device::op::kColours || request.kind == device::op::kLighting) {
    writer_.sendRepeated(request.kind, profile());
    result_.wroteAnything = true;
  } else {
    debugLog("mouse apply: nothing to send for kind " + std::to_string(request.kind));
  }
  // Set whatever was sent, also for a kind that had nothing to send.
  result_.clearSettingsFlags = true;
}

void ApplyRun::saveFiles() {
  // Without saveWorkingFile neither the configuration nor the DPI steps are stored.
  if (!job_.saveWorkingFile) {
    debugLog("mouse apply: working file left alone (its damaged copy could not be kept aside)");
    return;
  }
  saveMouseConfig(job_.deviceFolder, model_);
  if (!storeDpiSteps(job_.deviceFolder, model_)) debugLog("mouse apply: DPI steps not stored");
}

void ApplyRun::renewStamps() {
  for (int p = firstStamp(); p <= lastStamp(); ++p) {
    // Each profile in range draws its own stamp, so with allProfiles the profiles get separate
    // draws.
    const std::uint16_t stamp = drawStamp();
    model_.description.stamps[static_cast<std::size_t>(p)] = stamp;
    // A failed write keeps the stamp in memory; the next full check then rewrites.
    if (!writeStamp(job_.deviceFolder, p, stamp)) debugLog("mouse apply: stamp not stored");
  }
  // The image is rebuilt from the model after the stamps changed and before the stamp command goes
  // out.
  convert();
  writer_.sendRepeated(device::op::kPower, profile(), device::power::kStamp);
}

}  // namespace

MouseApplyResult runMouseApply(device::DeviceLink& link, MouseApplyJob job, std::stop_token stop) {
  // The one gate every write passes: whatever the page, a file or a tool put into
  // the model, the mouse gets only values its controls allow.
  for (const auto& issue : clampMouseValues(job.model)) debugLog("mouse apply: clamped " + describeIssue(issue));
  // run keeps references into this call's job, which lives until run returns.
  ApplyRun run(link, job, std::move(stop));
  return run.run();
}

// The later job replaces this one wholesale; only request.full and the flags are merged. Flags
// asking for more work are or-ed, and progress stays hidden only when both jobs hide it.
void MouseApplyJob::merge(MouseApplyJob&& later) {
  const MouseApplyRequest& a = request;
  const MouseApplyRequest& b = later.request;
  // A single write sends one setting of the power kind; two different ones need a full write.
  const bool sameSingle =
      !a.full && !b.full && a.kind == b.kind && a.currentKey == b.currentKey &&
      a.flags.fireChanged == b.flags.fireChanged && a.flags.sleepTimeChanged == b.flags.sleepTimeChanged &&
      a.flags.powerDownTimeChanged == b.flags.powerDownTimeChanged &&
      a.flags.lineRippleChanged == b.flags.lineRippleChanged && a.flags.liftOffChanged == b.flags.liftOffChanged;
  MouseApplyFlags flags = b.flags;
  const MouseApplyFlags& f = a.flags;
  flags.force = flags.force || f.force;
  flags.allProfiles = flags.allProfiles || f.allProfiles;
  flags.profileChangePending = flags.profileChangePending || f.profileChangePending;
  flags.followMouse = flags.followMouse || f.followMouse;
  flags.suppressProgress = flags.suppressProgress && f.suppressProgress;
  flags.fireChanged = flags.fireChanged || f.fireChanged;
  flags.sleepTimeChanged = flags.sleepTimeChanged || f.sleepTimeChanged;
  flags.powerDownTimeChanged = flags.powerDownTimeChanged || f.powerDownTimeChanged;
  flags.lineRippleChanged = flags.lineRippleChanged || f.lineRippleChanged;
  flags.liftOffChanged = flags.liftOffChanged || f.liftOffChanged;
  // A queued sleep-time write and a later lift-off write differ, so the merged job becomes full
  // and, by the rule below, forced.
  const bool full = a.full || b.full || !sameSingle;
  // A full request that is only a check would find the stamps equal and skip the edit.
  if (full && !(a.full && b.full)) flags.force = true;
  *this = std::move(later);
  // The later job's model, image and other fields are kept; only these two are the merged ones.
  request.full = full;
  request.flags = flags;
}

// Copies a finished run into the page's model: a followed mouse profile, the read-back values of
// result.profile when it is in range, and the stamps.
void applyResultToModel(const MouseApplyResult& result, MouseModel& model) {
  if (result.mouseProfile) model.main.currentProfile = *result.mouseProfile;
  const int p = result.profile;
  if (p >= 0 && p < kProfileCount) {
    const std::size_t index = static_cast<std::size_t>(p);
    if (result.lightingMode != -1) {
      for (auto& mode : model.lighting[index]) mode.currentMode = result.lightingMode;
    }
    if (result.dpiLevel != -1) model.profiles[index].currentDpiLevel = result.dpiLevel;
    if (result.reportRate != -1) model.profiles[index].reportRate = result.reportRate;
  }
  // The stamps are replaced as a whole, the zeros a stopped run left included.
  model.description.stamps = result.stamps;
}

}  // namespace qel::mouse
