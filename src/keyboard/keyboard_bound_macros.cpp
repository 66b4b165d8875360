/*
 * Builds the record of a profile's macro-bound keys, decides how much of it an apply job writes,
 * and compares or notes it against the device folder's bound-macro file. The BoundMacroWrite from
 * boundMacroWriteOf is checked with boundMacrosInStep and, once the run ends, passed with its
 * result to recordBoundMacroWrite; keyboardBindingsOf and recordKeyboardBindings keep the store's
 * list for this keyboard in line with the keys.
 */
#include "keyboard/keyboard_bound_macros.h"

#include "keyboard/config_files.h"
#include "keyboard/keyboard_macro_keys.h"
#include "platform/debug_log.h"
#include "platform/text.h"

namespace qel::keyboard {
namespace {

std::string entryName(const std::string& control, bool fnLayer) { return fnLayer ? control + "/fn" : control; }

void addKey(macro::BoundMacroState& state, const std::string& name, int code, const MacroRef& ref,
            const macro::MacroSnapshot& macros) {
  // Codes below the first user macro code, or an empty reference, give no entry; a macro missing
  // from the snapshot still gets one, built from nullptr.
  if (code < static_cast<int>(kFirstUserMacroCode) || ref.empty()) return;
  const auto found = macros.find({ref.groupId, ref.macroId});
  // Only the low byte of the memory id is kept: 0x1203 is noted as 0x03.
  state[name] = macro::boundMacroEntry(found == macros.end() ? nullptr : &found->second, ref.memoryId & 0xFF);
}

}  // namespace

macro::BoundMacroState boundMacrosOf(const ProfileSettings& profile, const macro::MacroSnapshot& macros) {
  macro::BoundMacroState state;
  for (const auto& [name, record] : profile.keys) {
    addKey(state, entryName(name, false), record.normalCode, record.normalMacro, macros);
    addKey(state, entryName(name, true), record.fnCode, record.fnMacro, macros);
  }
  return state;
}

BoundMacroWrite boundMacroWriteOf(const ApplyJob& job) {
  BoundMacroWrite write;
  write.profile = validProfile(job.model.currentProfile);
  write.state = boundMacrosOf(job.model.working[write.profile], job.macros);
  // A single key edit means no full check, no sleep, power-down or fire-key change, a named
  // button, and the key or scroll class.
  const bool keyEdit = !job.flags.fullCheck && !job.flags.sleepTime && !job.flags.powerDownTime && !job.flags.fireKey &&
                       !job.editedButton.empty() && (job.commandClass == kClassKey || job.commandClass == kClassScroll);
  if (keyEdit) {
    write.onlyKeys = std::vector<std::string>{entryName(job.editedButton, job.fnLayer)};
  } else if (!job.flags.fullCheck) {
    write.onlyKeys = std::vector<std::string>{};  // sleep time and the like touch no macro key
  }
  return write;
}

bool boundMacrosInStep(const std::filesystem::path& deviceFolder, const BoundMacroWrite& write) {
  const bool same = macro::boundMacrosInStep(macro::boundMacroFile(deviceFolder), write.profile, write.state);
  if (!same) debugLog("keyboard: macro keys of profile " + std::to_string(write.profile) + " changed since written");
  return same;
}

void recordBoundMacroWrite(const std::filesystem::path& deviceFolder, const BoundMacroWrite& write,
                           const ApplyResult& result) {
  if (result.outcome != ApplyOutcome::FullWrite && result.outcome != ApplyOutcome::PlainWrite) return;
  // A run that ended on another profile, or a write touching no macro key, notes nothing.
  if (result.profile != write.profile || (write.onlyKeys && write.onlyKeys->empty())) return;
  if (result.outcome == ApplyOutcome::FullWrite) {
    macro::recordBoundMacros(macro::boundMacroFile(deviceFolder), write.profile, write.state);
  } else if (write.onlyKeys) {
    macro::recordBoundMacros(macro::boundMacroFile(deviceFolder), write.profile, write.state, *write.onlyKeys);
  }
}

macro::DeviceBindings keyboardBindingsOf(const ProfileSettings& profile) {
  macro::DeviceBindings bindings;
  const auto add = [&bindings](const std::string& name, int code, const MacroRef& ref, bool fnLayer) {
    if (code < static_cast<int>(kFirstUserMacroCode) || ref.empty()) return;
    const std::string shown = keyListText(std::vector<std::string>{name});
    // Entries are grouped by macro, so one macro bound on two keys lists both, the Fn layer's with
    // an "Fn+" prefix.
    bindings[{ref.groupId, ref.macroId}].push_back(fnLayer ? "Fn+" + shown : shown);
  };
  for (const auto& [name, record] : profile.keys) {
    add(name, record.normalCode, record.normalMacro, false);
    add(name, record.fnCode, record.fnMacro, true);
  }
  return bindings;
}

bool recordKeyboardBindings(macro::MacroStore& store, const std::filesystem::path& deviceFolder, int profile,
                            const ProfileSettings& keys, const ApplyResult& result) {
  if (result.outcome != ApplyOutcome::FullWrite && result.outcome != ApplyOutcome::PlainWrite) return false;
  // Profile index 0 is listed as "Profile1".
  return macro::replaceDeviceBindings(store, toUtf16(deviceFolder.filename().string()),
                                      "Profile" + std::to_string(profile + 1), keyboardBindingsOf(keys));
}

}  // namespace qel::keyboard
