/*
 * Checks profiles' key codes and lighting values against what the keyboard accepts and, when
 * clamping, replaces what is out of range. One Checker walk serves both uses. Without factory
 * settings it only lists problems; with them it also logs each problem and writes a replacement,
 * taken from the factory record or a fixed default. ProfileLimits gathers the lighting modes, the
 * extension keys' device codes and an optional macro lookup from the model. keyCodeAllowed
 * combines these with a key-code table that is built once.
 */
#include "keyboard/keyboard_ranges.h"

#include <algorithm>
#include <optional>

#include "knowledge/key_button_table.h"
#include "knowledge/key_device_form.h"
#include "knowledge/key_function_table.h"
#include "platform/debug_log.h"

namespace qel::keyboard {
namespace {

// Codes with a device form of their own: everything the key table offers.
const std::set<int>& keyTableCodes() {
  // Built on the first call from three knowledge tables and shared by every later check.
  static const std::set<int> codes = [] {
    std::set<int> all;
    for (const auto& row : knownFixedKeyDeviceForms()) all.insert(static_cast<int>(row.code));
    for (const auto& row : deviceFunctions()) all.insert(static_cast<int>(row.code));
    for (const auto& button : keyButtonTable()) all.insert(static_cast<int>(button.code));
    // Only the user macro code itself: the key popup binds every macro with it.
    all.erase(static_cast<int>(kFirstUserMacroCode));
    return all;
  }();
  return codes;
}

std::string rangeText(int value, int low, int high) {
  return std::to_string(value) + " is outside " + std::to_string(low) + ".." + std::to_string(high);
}

// One walk over a profile for both uses; clamp needs the factory settings.
class Checker {
 public:
  Checker(const ProfileLimits& limits, const ProfileSettings* factory, int profileInFile)
      : limits_(limits), factory_(factory), profileInFile_(profileInFile) {}

  RangeProblems check(ProfileSettings& profile) {
    for (auto& [name, record] : profile.keys) checkKey(name, record);
    for (int m = 0; m < kModeCount; ++m) checkMode(m, profile.lighting[m]);
    // problems_ is moved out, so each Checker serves one check.
    return std::move(problems_);
  }

 private:
  bool clamping() const { return factory_ != nullptr; }

  std::string arrayPart() const {
    // A single-profile file names members without an index; otherwise the profile number is
    // appended, e.g. KBKey.btn_X[2].
    return profileInFile_ == kOneProfileForm ? std::string() : "[" + std::to_string(profileInFile_) + "]";
  }

  void note(std::string problem) {
    if (clamping()) debugLog("keyboard settings: " + problem);
    problems_.push_back(std::move(problem));
  }

  void checkKey(const std::string& name, KeyRecord& record) {
    const KeyRecord* factory = nullptr;
    if (clamping()) {
      const auto found = factory_->keys.find(name);
      // A key missing from the factory settings gets null factory pointers, so a bad code falls
      // back to the key's own defaults.
      if (found != factory_->keys.end()) factory = &found->second;
    }
    checkLayer(name, record, record.normalCode, record.normalMacro, factory ? &factory->normalCode : nullptr,
               factory ? &factory->normalMacro : nullptr, false);
    checkLayer(name, record, record.fnCode, record.fnMacro, factory ? &factory->fnCode : nullptr,
               factory ? &factory->fnMacro : nullptr, true);
  }

  bool allowed(const KeyRecord& record, int code, const MacroRef& macro) const {
    // A key's own default code is accepted even if no table lists it.
    return code == record.defaultCode || keyCodeAllowed(code, macro, limits_);
  }

  void checkLayer(const std::string& name, const KeyRecord& record, int& code, MacroRef& macro, const int* factoryCode,
                  const MacroRef* factoryMacro, bool fnLayer) {
    const std::string member = std::string(fnLayer ? "FnKey." : "KBKey.") + name + arrayPart();
    if (!allowed(record, code, macro)) {
      const bool macroCode = code == static_cast<int>(kFirstUserMacroCode);
      note(member + ": " + std::to_string(code) +
           (macroCode ? " plays a macro the macro store does not have" : " is not a key function"));
      if (clamping()) {
        // The key's factory function; a damaged factory file gives way to the key's own code.
        if (factoryCode && allowed(record, *factoryCode, *factoryMacro)) {
          code = *factoryCode;
          macro = *factoryMacro;
        } else {
          code = fnLayer ? 0 : record.defaultCode;
          macro = {};
        }
      }
    }
    // The slot check runs after any replacement, so it judges the code that stays. A memoryId of
    // -3 is reported as outside 0..kMacroSlotMax and, when clamping, set to 0.
    if (code == static_cast<int>(kFirstUserMacroCode) && (macro.memoryId < 0 || macro.memoryId > kMacroSlotMax)) {
      const std::string where = std::string(fnLayer ? "FnKeyMacro." : "KBKeyMacro.") + name + arrayPart() +
                                (fnLayer ? ".FnMemMacId" : ".MemMacId");
      note(where + ": " + rangeText(macro.memoryId, 0, kMacroSlotMax));
      if (clamping()) macro.memoryId = std::clamp(macro.memoryId, 0, kMacroSlotMax);
    }
  }

  void checkValue(const std::string& member, int& value, int low, int high) {
    // Both bounds are inclusive. When clamping, a value below low becomes low and one above high
    // becomes high.
    if (value >= low && value <= high) return;
    note(member + ": " + rangeText(value, low, high));
    if (clamping()) value = std::clamp(value, low, high);
  }

  void checkMode(int m, LedModeRecord& record) {
    const std::string at = "KBled" + arrayPart() + "[" + std::to_string(m) + "].";
    if (!modeAllowed(record.selection)) {
      note(at + "curselmode: " + std::to_string(record.selection) + " is not a lighting mode of this keyboard");
      // replacementMode reads factory_, so it is only reached when clamping.
      if (clamping()) record.selection = replacementMode(m);
    }
    checkValue(at + "brightnessvalue", record.brightness, 0, kBrightnessMax);
    checkValue(at + "frequencyvalue", record.speed, 0, kSpeedMax);
    checkValue(at + "directionsel", record.direction, 0, kDirectionMax);
    for (int k = 0; k < kColourSlots; ++k) {
      const std::string slot = at + "ctrl_KBLed_Col" + std::to_string(k);
      checkValue(slot + "[0]", record.colours[k].flag, 0, kColourFlagMax);
      checkValue(slot + "[1]", record.colours[k].colour, 0, kColourMax);
    }
  }

  // A device without a mode table still cannot take an index beyond the panel's list.
  bool modeAllowed(int mode) const {
    if (limits_.modes.empty()) return mode >= 0 && mode < kModeCount;
    return limits_.modes.contains(mode);
  }

  int replacementMode(int m) const {
    const int factory = factory_->lighting[m].selection;
    if (modeAllowed(factory)) return factory;
    // When the factory's selection is not allowed either, the table's first mode is taken, or 0
    // when the table is empty.
    return limits_.modes.empty() ? 0 : limits_.modes.begin()->first;
  }

  const ProfileLimits& limits_;
  const ProfileSettings* factory_;
  int profileInFile_;
  RangeProblems problems_;
};

void append(RangeProblems& to, RangeProblems from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

ProfileLimits profileLimits(const KeyboardModel& model, macro::MacroLookup macros) {
  ProfileLimits limits;
  limits.modes = model.description.lightingModes;
  for (const auto& [name, key] : model.extKeys) {
    // Both an extension key's number and its map value count as accepted codes.
    limits.deviceCodes.insert(static_cast<int>(key.number));
    limits.deviceCodes.insert(static_cast<int>(key.map));
  }
  limits.macroExists = std::move(macros);
  return limits;
}

bool keyCodeAllowed(int code, const MacroRef& macro, const ProfileLimits& limits) {
  if (code == static_cast<int>(kFirstUserMacroCode)) {
    // A macro code with no macro bound is never allowed, whatever the lookup.
    if (macro.empty()) return false;
    // An empty lookup accepts any bound macro; otherwise the macro must be found.
    return !limits.macroExists || limits.macroExists(macro.groupId, macro.macroId) != nullptr;
  }
  return keyTableCodes().contains(code) || limits.deviceCodes.contains(code);
}

RangeProblems findOutOfRange(const ProfileSettings& profile, const ProfileLimits& limits, int profileInFile) {
  // The walk is shared with clamping; a copy keeps the caller's profile untouched.
  ProfileSettings copy = profile;
  return Checker(limits, nullptr, profileInFile).check(copy);
}

RangeProblems findOutOfRange(std::span<const ProfileSettings> profiles, const ProfileLimits& limits) {
  RangeProblems problems;
  for (std::size_t p = 0; p < profiles.size(); ++p) {
    // Each profile is reported under its index in the span, e.g. the third under [2].
    append(problems, findOutOfRange(profiles[p], limits, static_cast<int>(p)));
  }
  return problems;
}

RangeProblems clampToRange(ProfileSettings& profile, const ProfileSettings& factory, const ProfileLimits& limits,
                           int profileInFile) {
  return Checker(limits, &factory, profileInFile).check(profile);
}

RangeProblems clampToRange(std::span<ProfileSettings> profiles, std::span<const ProfileSettings> factory,
                           const ProfileLimits& limits) {
  RangeProblems problems;
  static const ProfileSettings kNone;
  for (std::size_t p = 0; p < profiles.size(); ++p) {
    // Profiles beyond the factory span are clamped against empty settings. Their rejected key
    // codes therefore fall back to the key's default code on the normal layer and to 0 on the Fn
    // layer.
    const ProfileSettings& base = p < factory.size() ? factory[p] : kNone;
    append(problems, clampToRange(profiles[p], base, limits, static_cast<int>(p)));
  }
  return problems;
}

// Values outside kSleepMinutesMin ... kSleepMinutesMax are moved to the nearer bound.
int clampSleepMinutes(int minutes) { return std::clamp(minutes, kSleepMinutesMin, kSleepMinutesMax); }

}  // namespace qel::keyboard
