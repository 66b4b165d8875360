/*
 * Reads and writes the per-device values this program keeps in the device feature INI file: the
 * edited key layer, the list of added keyboard profiles in section AddProfile, and the DPI lists
 * of a mouse chip. Nothing is cached, so each call reaches the file through deviceFeaturePath and
 * the ini helpers, and a read always shows what the last write left there. Every write but a
 * deletion goes through writeKey, which logs the failing section, key and file and returns false.
 * Slot assignments are stored as profile keys and decoded with addedProfileNumber, so the two key
 * formats must stay in step.
 */
#include "knowledge/device_feature_keys.h"

#include <algorithm>

#include "knowledge/device_feature.h"
#include "platform/debug_log.h"
#include "platform/ini_profile.h"
#include "platform/text.h"

namespace qel {
namespace {

constexpr std::string_view kAddProfile = "AddProfile";

// Appends the decimal number with no separator: ("ApplyProfile", 1) gives "ApplyProfile1", and a
// negative n gives a key such as "Profile-1".
std::string numbered(std::string_view prefix, int n) { return std::string(prefix) + std::to_string(n); }

bool writeKey(const std::filesystem::path& deviceFolder, std::string_view section, std::string_view key,
              std::string_view value) {
  const auto file = deviceFeaturePath(deviceFolder);
  if (ini::writeString(file, section, key, value)) return true;
  debugLog("cannot write [" + std::string(section) + "] " + std::string(key) + " to " + file.string());
  return false;
}

}  // namespace

int readFnEn(const std::filesystem::path& deviceFolder) {
  // 0, the normal layer, is passed as the fallback for a missing key.
  return ini::readInt(deviceFeaturePath(deviceFolder), "Init", "FnEn", 0);
}

bool writeFnEn(const std::filesystem::path& deviceFolder, int layer) {
  return writeKey(deviceFolder, "Init", "FnEn", std::to_string(layer));
}

std::string addedProfileKey(int index) { return numbered("Profile", index); }

std::optional<int> addedProfileNumber(std::string_view key) {
  // The first seven characters are skipped without being compared, so only what follows them
  // decides the result.
  constexpr std::size_t kNumberStart = 7;  // after "Profile"
  // A key of seven characters or fewer, such as "Profile" or "", has nothing after the prefix and
  // gives nullopt.
  if (key.size() <= kNumberStart) return std::nullopt;
  const std::string_view rest = trimBlanks(key.substr(kNumberStart));
  // A leading sign is removed only for the digit check below; the whole of rest, sign included, is
  // what parseLeadingInt reads.
  const std::string_view digits = (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) ? rest.substr(1) : rest;
  // "Profile+" and "ProfileX" stop here with nullopt, while "Profile-3" passes because its first
  // character after the sign is a digit.
  if (digits.empty() || digits[0] < '0' || digits[0] > '9') return std::nullopt;
  return parseLeadingInt(rest);
}

AddProfileKeys readAddProfileKeys(const std::filesystem::path& deviceFolder) {
  const auto file = deviceFeaturePath(deviceFolder);
  AddProfileKeys keys;
  keys.profileNum = ini::readInt(file, kAddProfile, "ProfileNum", 0);
  // Only logged: profileNum keeps the value as read, so a ProfileNum of 1500 stays 1500 in the
  // struct while names holds 1000 entries.
  if (keys.profileNum > kMaxAddedProfiles) {
    debugLog("ProfileNum " + std::to_string(keys.profileNum) + " reads only " + std::to_string(kMaxAddedProfiles) +
             " names: " + file.string());
  }
  // A negative ProfileNum gives 0 names, and anything above kMaxAddedProfiles is cut to it.
  const int count = std::clamp(keys.profileNum, 0, kMaxAddedProfiles);
  keys.names.reserve(static_cast<std::size_t>(count));
  // Names are read in index order, so names[i] is always the value of key Profile{i}.
  for (int i = 0; i < count; ++i) keys.names.push_back(ini::readString(file, kAddProfile, addedProfileKey(i)));
  for (int slot = 0; slot < kOnboardSlotCount; ++slot) {
    // writeApplyProfile stores a key such as "Profile3" here, and addedProfileNumber turns it back
    // into 3.
    keys.applied[slot] = addedProfileNumber(ini::readString(file, kAddProfile, numbered("ApplyProfile", slot)));
  }
  keys.curProfile = ini::readInt(file, kAddProfile, "CurProfile", 0);
  return keys;
}

bool writeProfileNum(const std::filesystem::path& deviceFolder, int count) {
  return writeKey(deviceFolder, kAddProfile, "ProfileNum", std::to_string(count));
}

bool writeProfileName(const std::filesystem::path& deviceFolder, int index, std::string_view name) {
  return writeKey(deviceFolder, kAddProfile, addedProfileKey(index), name);
}

bool deleteProfileName(const std::filesystem::path& deviceFolder, int index) {
  const auto file = deviceFeaturePath(deviceFolder);
  if (ini::deleteKey(file, kAddProfile, addedProfileKey(index))) return true;
  debugLog("cannot delete [AddProfile] " + addedProfileKey(index) + " in " + file.string());
  return false;
}

bool writeApplyProfile(const std::filesystem::path& deviceFolder, int slot, int addedIndex) {
  // The slot holds the added profile's key text, not its bare number, which is the form
  // readAddProfileKeys decodes.
  return writeKey(deviceFolder, kAddProfile, numbered("ApplyProfile", slot), addedProfileKey(addedIndex));
}

bool writeCurProfile(const std::filesystem::path& deviceFolder, int profile) {
  return writeKey(deviceFolder, kAddProfile, "CurProfile", std::to_string(profile));
}

MouseDpiValues readMouseDpiValues(const std::filesystem::path& deviceFolder, int chipNumber, DpiValueSet set) {
  const auto file = deviceFeaturePath(deviceFolder);
  const std::string section = numbered("ChipReset", chipNumber);
  const std::string_view prefix = set == DpiValueSet::Applied ? "profile" : "profile_reset";
  // Value-initialised to zeros, so any level a list leaves out reads as 0.
  MouseDpiValues values{};
  for (int p = 0; p < kMouseProfileCount; ++p) {
    const auto fields = splitFields(ini::readString(file, section, numbered(prefix, p)));
    // A list longer than eight fields is cut to its first eight.
    const auto count = std::min<std::size_t>(fields.size(), kDpiLevelCount);
    for (std::size_t k = 0; k < count; ++k) values[p][k] = parseLeadingInt(fields[k]);
  }
  return values;
}

bool writeMouseDpiValues(const std::filesystem::path& deviceFolder, int chipNumber, const MouseDpiValues& values) {
  const std::string section = numbered("ChipReset", chipNumber);
  bool written = true;
  for (int p = 0; p < kMouseProfileCount; ++p) {
    std::string text;
    // Every profile is written as exactly eight numbers, for example "400,800,1600,3200,0,0,0,0".
    for (int k = 0; k < kDpiLevelCount; ++k) {
      if (k > 0) text += ',';
      text += std::to_string(values[p][k]);
    }
    // The write comes before && so every profile is still written after an earlier failure; the
    // result is false if any of the three failed.
    written = writeKey(deviceFolder, section, numbered("profile", p), text) && written;
  }
  return written;
}

}  // namespace qel
