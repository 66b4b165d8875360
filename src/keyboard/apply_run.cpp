/*
 * Carries out one apply job on the keyboard. runApply builds a Run, which clamps the job's model
 * and builds the keyboard image. It then either checks stamps and sends the whole profile, or
 * writes the single edited entry, the lighting or the requested settings. Every command passes
 * through step, which logs a failed send and checks the stop token, so a failure or a stop ends
 * the sending. Fresh stamps are drawn into the image and the result either way, but the stamp
 * command is sent only after everything else went through.
 */
#include "keyboard/apply_run.h"

#include <algorithm>
#include <string>

#include "keyboard/keyboard_commands.h"
#include "keyboard/keyboard_ranges.h"
#include "platform/debug_log.h"

namespace qel::keyboard {
namespace {

// Key table code that settingsWrite compares against to pick the entries a fireKey request
// rewrites.
constexpr int kFireKeyCode = 0x25A;
constexpr int kKeyBlockEntries = 8;
// Keys go in blocks of 8 entries of 4 bytes each (see fullSend), so the block count is the
// key-table size over 8.
constexpr int kKeyBlocks = kKeyTableEntries / kKeyBlockEntries;

class Run {
 public:
  // The write count depends on the link's Bluetooth mode and the job's connection state; the job's
  // macros are moved out of the job into the transfer.
  Run(ApplyJob& job, device::DeviceLink& link, const ApplyReporter& reporter, std::stop_token stop)
      : job_(job),
        link_(link),
        reporter_(reporter),
        stop_(std::move(stop)),
        bluetooth_(link.linkState().bluetoothMode != 0),
        commands_(link, applyWriteCount(job.model.description.writeTimes, job.connectionState, bluetooth_)),
        transfer_(std::move(job.macros)) {}

  ApplyResult execute() {
    const ApplyFlags& flags = job_.flags;
    result_.silent = flags.silent;
    result_.writeCount = commands_.writeCount();
    if (!flags.silent) reporter_.showBusy(false);
    profile_ = validProfile(job_.model.currentProfile);
    buildImage();

    bool write = true;
    if (flags.fullCheck) write = checkStamps();
    // Settings that waited beside a check (requests merged while a run went on).
    const bool settingsAfterCheck = flags.fullCheck && hasSettings();
    // Example: a sleep-time request merged with a check whose stamps match still sends the sleep
    // time, even though nothing else is written.
    if (write || settingsAfterCheck) {
      bool sent = true;
      if (write) {
        sent = flags.fullCheck ? fullSend() : plainWrite();
      } else {
        result_.outcome = ApplyOutcome::PlainWrite;
      }
      if (sent && settingsAfterCheck) sent = settingsWrite();
      // A Stopped outcome set by alive is kept; any other failure becomes DeviceLost.
      if (!sent && result_.outcome != ApplyOutcome::Stopped) result_.outcome = ApplyOutcome::DeviceLost;
      // New stamps even when the writing broke off: a keyboard that did not take all
      // the data does not take the stamp either, so the next check writes again.
      drawStamps();
      if (sent && alive()) commands_.sendStamp(profile_, image_.stamps[profile_]);
    }

    result_.profile = profile_;
    result_.image = image_;
    if (!flags.silent) reporter_.hideBusy();
    // The status timer is restarted only when the link is not in Bluetooth mode.
    if (!bluetooth_) reporter_.restartStatusTimer();
    return std::move(result_);
  }

 private:
  void buildImage() {
    // The model's current profile follows profile_, so the image is built for the profile the run
    // works on; checkStamps calls this again when it adopts the reported profile.
    job_.model.currentProfile = profile_;
    // The last check before encoding: an out-of-range value that got past the loads
    // and the panel must not reach the firmware.
    clampToRange(job_.model.working, job_.model.factory,
                 profileLimits(job_.model, macro::lookupIn(transfer_.macros())));
    image_ = buildKeyboardImage(job_.model, job_.colourChoice, job_.previousImage ? &*job_.previousImage : nullptr);
  }

  bool alive() {
    if (stop_.stop_requested()) {
      result_.outcome = ApplyOutcome::Stopped;
      return false;
    }
    return true;
  }

  // One command's outcome: false ends the sending.
  bool step(bool sent, const char* what) {
    if (!sent) debugLog(std::string("keyboard apply: ") + what + " found no way to the keyboard");
    // A failed send returns false without looking at the stop token; a successful one still
    // returns false once a stop was requested, after marking the outcome Stopped.
    return sent && alive();
  }

  // Full check; true when the keyboard must be written.
  bool checkStamps() {
    const ApplyFlags& flags = job_.flags;
    const auto selected = commands_.readSelectedProfile();
    std::optional<ConfigStamps> stamps;
    // Stamps are read only after the profile read succeeded; if either read is missing,
    // deviceStamp is nullopt and the comparison is left to stampsMatch.
    if (selected) stamps = commands_.readStamps();
    if (selected) result_.reportedProfile = acceptedProfile(*selected);
    result_.deviceStamps = stamps;
    if (!selected || !stamps) debugLog("keyboard apply: the stamp reads failed; writing the whole profile");

    if (flags.profileSwitch && result_.reportedProfile && *result_.reportedProfile != profile_) {
      profile_ = *result_.reportedProfile;
      result_.adoptProfile = true;
      buildImage();
    }
    const std::optional<std::uint16_t> deviceStamp =
        stamps ? std::optional<std::uint16_t>((*stamps)[profile_]) : std::nullopt;
    const bool same =
        device::stampsMatch(image_.stamps[profile_], deviceStamp) && !flags.forceFullWrite && !flags.allProfilesChange;
    if (!same) return true;

    result_.outcome = ApplyOutcome::Unchanged;
    // The page switched onboard profiles (or adopts the keyboard's): the keyboard must
    // have that profile selected even though it holds it already.
    if (flags.profileSwitch || (result_.reportedProfile && *result_.reportedProfile != profile_)) {
      commands_.selectProfile(profile_);
    }
    if (flags.profileSwitch || bluetooth_) {
      if (const auto lighting = commands_.readLighting()) result_.lighting = lighting;
    }
    return false;
  }

  KeyDeviceForm formOf(const ImageEntry& entry, int keyIndex) {
    // Codes from kFirstUserMacroCode up are macros, and the transfer registers the key and gives
    // its form. Any other code maps to a fixed form, and a code with no mapping sends an empty
    // form.
    if (entry.code >= static_cast<int>(kFirstUserMacroCode)) return transfer_.registerKey(keyIndex, entry.macro);
    return keyDeviceForm(static_cast<KeyCode>(entry.code), static_cast<std::uint8_t>(keyIndex & 0xFF))
        .value_or(KeyDeviceForm{});
  }

  // Example: 5 done of 20 reports 25; a total of 0 reports 100.
  void progress(int done, int total) { reporter_.progress(total > 0 ? done * 100 / total : 100); }

  bool fullSend() {
    result_.outcome = ApplyOutcome::FullWrite;
    const bool allProfiles = job_.flags.allProfilesChange;
    // The total adds 3 when a single profile is written, both scroll layers, each key block, and 1
    // for the macro step.
    const int total = (allProfiles ? 0 : 3) + 2 * kScrollEntries + kKeyBlocks + 1;
    int done = 0;
    if (!allProfiles) {
      if (!step(commands_.selectProfile(profile_), "profile selection")) return false;
      if (!step(commands_.sendStamp(profile_, image_.stamps[profile_]), "stamp")) return false;
      done += 2;
    }
    // The Fn layer goes first, its entries shifted by kScrollFnOffset.
    for (int layer : {1, 0}) {
      for (int i = 0; i < kScrollEntries; ++i) {
        const int entry = i + (layer == 1 ? kScrollFnOffset : 0);
        if (!step(commands_.sendScroll(entry, formOf(image_.scroll[layer][i], entry)), "scroll entry")) return false;
        ++done;
      }
    }
    progress(done, total);
    for (int block = 0; block < kKeyBlocks; ++block) {
      KeyBlock bytes{};
      for (int j = 0; j < kKeyBlockEntries; ++j) {
        const int index = block * kKeyBlockEntries + j;
        const auto form = formOf(image_.keys[index], index);
        // Each entry's 4-byte form fills bytes j * 4 to j * 4 + 3 of the block.
        std::copy(form.begin(), form.end(), bytes.begin() + j * 4);
      }
      if (!step(commands_.sendKeyBlock(block * kKeyBlockEntries, bytes), "key block")) return false;
      progress(++done, total);
    }
    // Over Bluetooth, a single profile's macro images are not sent here; with allProfilesChange
    // they are sent anyway.
    if (allProfiles || !bluetooth_) {
      if (!step(writeMacroImages(), "macro image")) return false;
    }
    ++done;
    if (!allProfiles) {
      // The lighting is sent only for a single-profile write.
      const auto& lighting = image_.lighting[profile_];
      if (!step(commands_.sendLighting(lighting, image_.lightingModeMask), "lighting")) return false;
    }
    progress(total, total);
    return true;
  }

  bool writeEntry(const EntryAddress& address) {
    const ImageEntry& entry = imageEntry(image_, address);
    const auto form = formOf(entry, address.index);
    const bool sent = address.kind == EntryAddress::Kind::Scroll ? commands_.sendScroll(address.index, form)
                                                                 : commands_.sendKey(address.index, form);
    if (!step(sent, "key entry")) return false;
    // A key that now plays a macro gets its image right after its function.
    if (transfer_.pending() > 0) return step(writeMacroImages(), "macro image");
    return true;
  }

  // False when an image found no way to the keyboard; a macro too long for it is
  // left out and the page tells the user.
  bool writeMacroImages() {
    const auto report = transfer_.writeImages(link_, commands_.writeCount());
    if (const auto message = report.userMessage()) result_.userMessage = std::string(*message);
    for (auto& name : keysPlaying(job_.model.working[profile_], report.tooLong)) {
      result_.keysWithoutMacro.push_back(std::move(name));
    }
    // Macros that were too long are reported to the page but do not fail the step; only images
    // with no way to the keyboard do.
    return report.failed.empty();
  }

  bool hasSettings() const {
    const ApplyFlags& flags = job_.flags;
    return flags.sleepTime || flags.powerDownTime || flags.fireKey;
  }

  // Sleep time, "PDTime" and the fire keys, each when asked for.
  bool settingsWrite() {
    const ApplyFlags& flags = job_.flags;
    if (flags.sleepTime &&
        !step(commands_.sendSleepTime(profile_, clampSleepMinutes(job_.sleepMinutes)), "sleep time")) {
      return false;
    }
    if (flags.powerDownTime && !step(commands_.sendPowerDownTime(profile_, job_.powerDownMinutes), "PDTime")) {
      return false;
    }
    if (flags.fireKey) {
      // Scans the key entries up to kLayerEntries and rewrites each fire key through writeEntry,
      // which also sends any macro image it needs.
      for (int index = 0; index < kLayerEntries; ++index) {
        if (image_.keys[index].code != kFireKeyCode) continue;
        if (!writeEntry({EntryAddress::Kind::Key, index})) return false;
      }
    }
    return true;
  }

  bool plainWrite() {
    result_.outcome = ApplyOutcome::PlainWrite;
    // Settings requests take precedence over the command class.
    if (hasSettings()) return settingsWrite();
    if (job_.commandClass == kClassLighting) {
      return step(commands_.sendLighting(image_.lighting[profile_], image_.lightingModeMask), "lighting");
    }
    if (job_.commandClass != kClassKey && job_.commandClass != kClassScroll) {
      debugLog("keyboard apply: no plain write for command class " + std::to_string(job_.commandClass));
      // An unknown class, like a button without an entry below, is logged and counts as sent, so
      // the run still draws and sends a stamp.
      return true;
    }
    const auto& keys = job_.model.working[profile_].keys;
    const auto record = keys.find(job_.editedButton);
    const auto address =
        record != keys.end() ? entryAddress(record->first, record->second, job_.fnLayer) : std::nullopt;
    if (!address) {
      debugLog("keyboard apply: button " + job_.editedButton + " has no entry in profile " + std::to_string(profile_));
      return true;
    }
    if (!job_.fnLayer && address->kind == EntryAddress::Kind::Key) {
      debugLog("trimodekb MemMacId\xEF\xBC\x9A" + std::to_string(record->second.normalMacro.memoryId));
    }
    return writeEntry(*address);
  }

  void drawStamps() {
    // allProfilesChange gives profiles 0 to 2 the three fresh stamps; otherwise only
    // freshStamps[0] goes to the current profile.
    if (job_.flags.allProfilesChange) {
      for (int q = 0; q < 3; ++q) {
        image_.stamps[q] = job_.freshStamps[q];
        result_.newStamps.emplace_back(q, job_.freshStamps[q]);
      }
    } else {
      image_.stamps[profile_] = job_.freshStamps[0];
      result_.newStamps.emplace_back(profile_, job_.freshStamps[0]);
    }
    // The job's model takes the new stamps as well as the image.
    job_.model.description.stamps = image_.stamps;
  }

  ApplyJob& job_;
  device::DeviceLink& link_;
  const ApplyReporter& reporter_;
  std::stop_token stop_;
  bool bluetooth_;
  KeyboardCommands commands_;
  MacroKeyTransfer transfer_;
  int profile_ = 0;
  KeyboardImage image_;
  ApplyResult result_;
};

}  // namespace

int applyWriteCount(int writeTimes, int connectionState, bool bluetooth) {
  // Connection state 1 and Bluetooth mode both take the single-write path of
  // device::applyWriteCount.
  return device::applyWriteCount(writeTimes, connectionState == 1 || bluetooth);
}

int acceptedProfile(int reported) { return reported == 0 || reported == 1 ? reported : 0; }

ApplyResult runApply(ApplyJob& job, device::DeviceLink& link, const ApplyReporter& reporter, std::stop_token stop) {
  // Each call builds a temporary Run that lives for one execute.
  return Run(job, link, reporter, std::move(stop)).execute();
}

}  // namespace qel::keyboard
