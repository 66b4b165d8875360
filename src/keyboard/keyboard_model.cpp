/*
 * Builds the keyboard model from the device folder: description, key matrix, extension keys and
 * fresh key records for each profile, with the factory file and then the working file layered on
 * top. Each file is read into a scratch copy and adopted only when it reads whole. It is then
 * clamped into range against the values it was read onto. Each key record takes its matrix
 * position from its default code, using the first position met in the matrix's order. forProfile
 * renames the scroll-wheel controls so that each profile's copy carries its own names.
 */
#include "keyboard/keyboard_model.h"

#include <unordered_map>

#include "keyboard/config_files.h"
#include "keyboard/keyboard_ranges.h"
#include "knowledge/key_defaults.h"
#include "platform/debug_log.h"

namespace qel::keyboard {
namespace {

// Code -> its first position in text order.
std::unordered_map<int, std::string> firstPositions(const KeyMatrix& matrix) {
  std::unordered_map<int, std::string> positions;
  // try_emplace keeps the first position met for a code; later duplicates are ignored.
  for (const auto& [position, code] : matrix) positions.try_emplace(code, position);
  return positions;
}

void resolveWith(const std::unordered_map<int, std::string>& positions, KeyMap& keys) {
  for (auto& [name, record] : keys) {
    // Scroll controls never get a position, even if their default code appears in the matrix.
    const auto found = isScrollControl(name) ? positions.end() : positions.find(record.defaultCode);
    record.position = found != positions.end() ? found->second : std::string(kNoPosition);
  }
}

// Reads an all-profiles file onto profiles; the profiles stay as they were unless the file reads whole.
FileLoad readConfigFile(const std::filesystem::path& file, std::array<ProfileSettings, kProfileCount>& profiles,
                        ConfigHeader& header, ConfigProblems& problems) {
  auto scratch = profiles;
  ConfigHeader scratchHeader;
  const FileLoad load = readWorkingFile(
      file,
      [&](const Json& document, ConfigProblems& found) { readAllProfiles(document, scratch, scratchHeader, found); },
      problems);
  if (load == FileLoad::Read) {
    profiles = std::move(scratch);
    header = scratchHeader;
  }
  return load;
}

}  // namespace

int validProfile(int profile) { return profile >= 0 && profile < kProfileCount ? profile : 0; }

ProfileSettings newProfileSettings(const KeyMatrix& matrix, const ExtKeyMap& extKeys, int profile) {
  ProfileSettings settings;
  for (const auto& key : keyDefaults(extKeys)) {
    KeyRecord record;
    record.defaultCode = static_cast<int>(key.defaultCode);
    record.normalCode = static_cast<int>(key.currentCode);
    // emplace leaves an existing name alone, so when two rows share a button name the first one
    // stays.
    settings.keys.emplace(key.buttonName, std::move(record));
  }
  for (int control = 0; control < kScrollEntries; ++control) {
    settings.keys.emplace(scrollControlName(static_cast<ScrollControl>(control), profile), KeyRecord{});
  }
  resolvePositions(matrix, settings.keys);
  return settings;
}

void resolvePositions(const KeyMatrix& matrix, KeyMap& keys) { resolveWith(firstPositions(matrix), keys); }

void resolvePositions(const KeyMatrix& matrix, std::array<ProfileSettings, kProfileCount>& profiles) {
  const auto positions = firstPositions(matrix);
  for (auto& profile : profiles) resolveWith(positions, profile.keys);
}

KeyboardModel loadKeyboardModel(const std::filesystem::path& deviceFolder, LoadReport* report,
                                const macro::MacroLookup& macros) {
  KeyboardModel model;
  model.description = readKeyboardDescription(deviceFolder);
  model.matrix = readKeyMatrix(deviceFolder);
  model.extKeys = readExtKeys(deviceFolder.string());
  model.working[0] = newProfileSettings(model.matrix, model.extKeys, 0);
  for (int p = 1; p < kProfileCount; ++p) model.working[p] = forProfile(model.working[0], p);
  // The freshly created records are kept as the baseline that the factory file is read onto and
  // clamped against.
  const auto created = model.working;

  LoadReport local;
  LoadReport& problems = report ? *report : local;
  const ProfileLimits limits = profileLimits(model, macros);
  ConfigHeader factoryHeader;  // the factory file's "KBmain" is not used
  model.factory = created;
  problems.factoryLoad =
      readConfigFile(configFile(deviceFolder, kFactoryConfigFile), model.factory, factoryHeader, problems.factory);
  if (problems.factoryLoad == FileLoad::Read) {
    auto clamped = clampToRange(model.factory, created, limits);
    problems.clamped.insert(problems.clamped.end(), clamped.begin(), clamped.end());
  }

  model.working = model.factory;
  ConfigHeader header;
  const auto workingFile = configFile(deviceFolder, kWorkingConfigFile);
  problems.workingLoad = readConfigFile(workingFile, model.working, header, problems.working);
  if (problems.workingLoad == FileLoad::Read) {
    auto clamped = clampToRange(model.working, model.factory, limits);
    // The working file is clamped against the factory values. keepOriginalOfCorrectedFile is
    // called only when clamping corrected at least one value.
    if (!clamped.empty()) keepOriginalOfCorrectedFile(workingFile);
    problems.clamped.insert(problems.clamped.end(), clamped.begin(), clamped.end());
  }
  // The header is filled only by a whole read, so a missing or damaged working file leaves version
  // and current profile at 0.
  if (header.version) model.version = *header.version;
  if (header.currentProfile) {
    if (validProfile(*header.currentProfile) != *header.currentProfile) {
      debugLog("keyboard configuration: curporfile " + std::to_string(*header.currentProfile) + " taken as 0");
    }
    model.currentProfile = validProfile(*header.currentProfile);
  }
  // New records were created with their positions; the files do not change them.
  return model;
}

ProfileSettings forProfile(const ProfileSettings& settings, int profile) {
  ProfileSettings result;
  result.lighting = settings.lighting;
  auto hint = result.keys.end();
  for (const auto& [name, record] : settings.keys) {
    const auto control = scrollControlOf(name);
    if (!control) {
      // The hint is the position after the last insert, which suits names arriving in map order. A
      // renamed scroll control may land elsewhere, so the hint falls back to end().
      hint = std::next(result.keys.insert_or_assign(hint, name, record));
      continue;
    }
    result.keys.insert_or_assign(scrollControlName(*control, profile), record);
    hint = result.keys.end();
  }
  return result;
}

KeyRecord* findKey(KeyboardModel& model, std::string_view buttonName) {
  auto& keys = model.current().keys;
  // Only the current profile's records are searched.
  const auto found = keys.find(std::string(buttonName));
  return found != keys.end() ? &found->second : nullptr;
}

}  // namespace qel::keyboard
