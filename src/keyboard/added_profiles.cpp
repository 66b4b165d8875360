/*
 * Keeps the in-memory list of added profiles in step with two kinds of files: one settings file
 * per profile, and the "AddProfile" section of the device description file. load reads the list
 * keys, reads each profile file onto a copy of the factory settings, and reads the slot indices.
 * markApplied then derives every entry's applied flag from slots_, and it must run again whenever
 * slots_ or list_ changes. add and remove write the profile files first and the description file
 * last, and undo their own file writes when a later step fails. rename and applyToSlot write their
 * file before touching memory.
 */
#include "keyboard/added_profiles.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "keyboard/config_files.h"
#include "keyboard/keyboard_config_json.h"
#include "knowledge/device_feature_keys.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/text.h"

namespace qel::keyboard {
namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view kSection = u"AddProfile";

// Several keys of the description file in one replacement of the file.
bool editDeviceFeature(const fs::path& folder, const std::function<void(ini::ProfileDocument&)>& edit) {
  const auto file = deviceFeaturePath(folder);
  ini::ProfileDocument document;
  std::error_code error;
  // A missing description file starts from an empty document, so the first add creates it. An
  // existing file that cannot be read stops the edit with nothing written, because serializing a
  // fresh document would drop every key the file already held.
  if (fs::exists(file, error)) {
    const auto bytes = readFile(file, ini::kMaxFileBytes);
    if (!bytes) {
      debugLog("added profiles: cannot read " + file.string());
      return false;
    }
    document = ini::ProfileDocument::parse(*bytes);
  }
  edit(document);
  std::string reason;
  // The whole edited document is serialized and written once, so every key set by one edit lands
  // in the same write.
  if (!writeFileAtomically(file, document.serialize(), &reason)) {
    debugLog("added profiles: cannot write " + file.string() + ": " + reason);
    return false;
  }
  return true;
}

void setKey(ini::ProfileDocument& document, const std::string& key, const std::string& value) {
  // Keys and values arrive as UTF-8 and are converted to UTF-16 for the document, always into
  // section AddProfile.
  document.setValue(kSection, toUtf16(key), toUtf16(value));
}

// A file's bytes, or nullopt for a file that does not exist; false when it exists but
// cannot be read.
bool snapshotFile(const fs::path& file, std::optional<std::string>& bytes) {
  std::error_code error;
  if (!fs::exists(file, error)) {
    bytes.reset();
    // A failing exists() reports false instead of "no file", so remove never records an unknown
    // state as a file to delete on undo.
    return !error;
  }
  // A file that cannot be read yields nullopt here, which the return value turns into false,
  // unlike the absent-file case above.
  bytes = readFile(file, kMaxConfigBytes);
  if (!bytes) debugLog("added profiles: cannot read " + file.string());
  return bytes.has_value();
}

// Puts a file back into a state taken by snapshotFile.
bool restoreFile(const fs::path& file, const std::optional<std::string>& bytes) {
  // A snapshot of nullopt means the file did not exist, so restoring it deletes it; removing a
  // file that is already gone sets no error and counts as success.
  if (bytes) return writeFileAtomically(file, *bytes);
  std::error_code error;
  fs::remove(file, error);
  return !error;
}

}  // namespace

FileLoad readProfileFile(const fs::path& file, ProfileSettings& settings, int profile, ConfigProblems& problems) {
  // Reads onto a scratch copy so that a file failing part-way leaves the caller's settings
  // untouched; only FileLoad::Read commits the copy.
  ProfileSettings scratch = settings;
  const FileLoad load = readWorkingFile(
      file, [&](const Json& document, ConfigProblems& found) { readOneProfile(document, scratch, profile, found); },
      problems);
  if (load == FileLoad::Read) settings = std::move(scratch);
  return load;
}

void AddedProfiles::load(const ProfileSettings& factory, const ProfileLimits& limits) {
  const auto keys = readAddProfileKeys(folder_);
  list_.clear();
  list_.reserve(keys.names.size());
  // Entry i always uses addedProfileFile(folder_, i), so list position, key number and file number
  // stay equal.
  for (std::size_t i = 0; i < keys.names.size(); ++i) {
    const int index = static_cast<int>(i);
    ConfigProblems problems;
    ProfileSettings settings = factory;
    const auto file = addedProfileFile(folder_, index);
    const FileLoad loaded = readProfileFile(file, settings, 0, problems);
    // A non-empty result from clampToRange means values were corrected, and then the file as read
    // is kept aside.
    if (loaded == FileLoad::Read && !clampToRange(settings, factory, limits).empty()) {
      keepOriginalOfCorrectedFile(file);
    }
    // New entries start unapplied with slot -1; markApplied below sets applied from the slots just
    // read.
    list_.push_back({addedProfileKey(index), keys.names[i], false, -1, std::move(settings), loaded});
  }
  slots_ = keys.applied;
  markApplied();
}

void AddedProfiles::markApplied() {
  for (auto& profile : list_) profile.applied = false;
  // Every flag is cleared first and then set only where a valid slot points, so a profile that
  // lost its slot becomes unapplied.
  for (int slot = 0; slot < kOnboardSlots; ++slot) {
    if (const auto index = slotProfile(slot)) list_[*index].applied = true;
  }
}

std::optional<int> AddedProfiles::slotProfile(int slot) const {
  if (slot < 0 || slot >= kOnboardSlots) return std::nullopt;
  const auto& index = slots_[slot];
  // Both an unset slot and an index outside list_ count as none; with 3 profiles, a stored 3 gives
  // nullopt.
  if (!index || *index < 0 || *index >= static_cast<int>(list_.size())) return std::nullopt;
  return index;
}

const AddedProfile* AddedProfiles::find(int index) const {
  return index >= 0 && index < static_cast<int>(list_.size()) ? &list_[index] : nullptr;
}

std::optional<int> AddedProfiles::add(const ProfileSettings& settings, int currentProfile) {
  // The new profile takes the next index: with 2 profiles it becomes index 2, and ProfileNum below
  // becomes 3.
  const int index = static_cast<int>(list_.size());
  const std::string key = addedProfileKey(index);
  const auto taken = [&](const std::string& name) {
    return std::any_of(list_.begin(), list_.end(), [&](const AddedProfile& p) { return p.name == name; });
  };
  std::string name = key;
  // The name is the key itself, then key(1), key(2) and so on, until no entry shows it; if some
  // profile was renamed to the key text, the new one gets key + "(1)".
  for (int counter = 1; taken(name); ++counter) name = key + "(" + std::to_string(counter) + ")";

  // The file gets its settings before the list names it: a program killed in between
  // leaves at worst a whole file no entry names, never a listed empty one.
  const auto file = addedProfileFile(folder_, index);
  if (!writeConfigDocument(file, oneProfileDocument(settings, currentProfile))) {
    debugLog("added profiles: cannot create " + file.string());
    return std::nullopt;
  }
  const bool listed = editDeviceFeature(folder_, [&](ini::ProfileDocument& document) {
    setKey(document, "ProfileNum", std::to_string(index + 1));
    setKey(document, key, name);
  });
  // When the list cannot be written, the new file is removed again and memory stays as it was.
  if (!listed) {
    std::error_code error;
    fs::remove(file, error);
    return std::nullopt;
  }
  // Memory changes only after both files are written.
  list_.push_back({key, name, false, -1, settings, FileLoad::Read});
  return index;
}

bool AddedProfiles::remove(int index) {
  const int count = static_cast<int>(list_.size());
  if (index < 0 || index >= count) return false;
  // Refusing an applied profile keeps every slot valid: no slot can point at the deleted index, so
  // the slot shift below only has to move later indices.
  if (list_[index].applied) {
    debugLog("added profiles: " + list_[index].key + " is shown in an onboard profile and stays");
    return false;
  }
  // The files from the deleted one on, as they are now, so that any step can be undone.
  std::vector<std::optional<std::string>> before(static_cast<std::size_t>(count - index));
  for (int i = index; i < count; ++i) {
    // A file that exists but cannot be read stops the removal before anything is written.
    if (!snapshotFile(addedProfileFile(folder_, i), before[i - index])) return false;
  }
  // Restores files index to upTo - 1 from the snapshots; a restore that fails is only logged, and
  // the others are still tried.
  const auto undo = [&](int upTo) {
    for (int i = index; i < upTo; ++i) {
      if (!restoreFile(addedProfileFile(folder_, i), before[i - index])) {
        debugLog("added profiles: cannot restore " + addedProfileFile(folder_, i).string());
      }
    }
  };
  // Each later profile's file moves down one number; the last number is then free.
  for (int i = index; i < count - 1; ++i) {
    // File i takes the old contents of file i + 1: removing index 1 of 4 writes file 1 from old 2
    // and file 2 from old 3.
    if (!restoreFile(addedProfileFile(folder_, i), before[i + 1 - index])) {
      debugLog("added profiles: cannot move profile " + std::to_string(i + 1) + " to " + std::to_string(i));
      // Only files index to i - 1 were overwritten, so those are restored; file i's own write
      // failed.
      undo(i);
      return false;
    }
  }
  // The last number is now free; if its file cannot be deleted, every shifted file is put back.
  if (!restoreFile(addedProfileFile(folder_, count - 1), std::nullopt)) {
    debugLog("added profiles: cannot delete " + addedProfileFile(folder_, count - 1).string());
    undo(count - 1);
    return false;
  }
  std::array<std::optional<int>, kOnboardSlots> slots = slots_;
  for (auto& slot : slots) {
    // Indices above the deleted one move down by one: after removing index 1, a slot showing 3
    // shows 2.
    if (slot && *slot > index && *slot < count) slot = *slot - 1;
  }
  const bool listed = editDeviceFeature(folder_, [&](ini::ProfileDocument& document) {
    for (int i = index; i < count - 1; ++i) setKey(document, addedProfileKey(i), list_[i + 1].name);
    document.removeKey(kSection, toUtf16(addedProfileKey(count - 1)));
    setKey(document, "ProfileNum", std::to_string(count - 1));
    for (int slot = 0; slot < kOnboardSlots; ++slot) {
      // Only slots whose index shifted are rewritten in the description file.
      if (slots[slot] != slots_[slot])
        setKey(document, "ApplyProfile" + std::to_string(slot), addedProfileKey(*slots[slot]));
    }
  });
  if (!listed) {
    // undo(count) restores every snapshot, the deleted last file included.
    undo(count);
    return false;
  }
  list_.erase(list_.begin() + index);
  // Keys follow list positions, so every later entry takes its new key.
  for (int i = index; i < static_cast<int>(list_.size()); ++i) list_[i].key = addedProfileKey(i);
  slots_ = slots;
  markApplied();
  return true;
}

bool AddedProfiles::rename(int index, const std::string& name) {
  if (!find(index)) return false;
  if (name.find_first_of("\r\n") != std::string::npos) {
    debugLog("added profiles: a display name cannot hold a line end");
    return false;
  }
  if (!writeProfileName(folder_, index, name)) return false;
  list_[index].name = name;
  return true;
}

bool AddedProfiles::applyToSlot(int slot, int index) {
  if (slot < 0 || slot >= kOnboardSlots || !find(index)) return false;
  // The file is written before memory, so a failed write leaves the slot as it was.
  if (!writeApplyProfile(folder_, slot, index)) return false;
  slots_[slot] = index;
  markApplied();
  return true;
}

bool AddedProfiles::save(int index, const ProfileSettings& settings, int slot) {
  if (!find(index)) return false;
  // An entry whose load result mayWrite refuses keeps both its file and its in-memory settings
  // unchanged.
  if (!mayWrite(list_[index].loaded)) {
    debugLog("added profiles: " + list_[index].key + " could not be read nor kept aside; its file stays as it is");
    return false;
  }
  // Memory takes the settings and slot even when the file write below fails; the return value
  // reports only that write.
  list_[index].settings = settings;
  list_[index].slot = slot;
  return writeConfigDocument(addedProfileFile(folder_, index), oneProfileDocument(settings, slot));
}

}  // namespace qel::keyboard
