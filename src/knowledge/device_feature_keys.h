#pragma once
// The values the program itself keeps per device in "/Config/DeviceFeature.ini":
// the edited key layer, the added keyboard profiles and the mouse's DPI steps per
// onboard profile. Each is written at once when it changes; a failed write is
// reported by the return value and leaves the caller's copy as set.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// "Init"/"FnEn": the key layer the keyboard page edits (0 normal, 1 Fn).
int readFnEn(const std::filesystem::path& deviceFolder);
bool writeFnEn(const std::filesystem::path& deviceFolder, int layer);

// A "ProfileNum" beyond this reads only this many names, so that a damaged file
// cannot make the reader loop for billions of keys.
inline constexpr int kMaxAddedProfiles = 1000;
inline constexpr int kOnboardSlotCount = 2;

// Section "AddProfile".
struct AddProfileKeys {
  int profileNum = 0;              // "ProfileNum" as read
  std::vector<std::string> names;  // "Profile%d" for 0 ... ProfileNum - 1 (none when ProfileNum <= 0)
  // Added profile shown in onboard profile 0 and 1 ("ApplyProfile%d"); nullopt when
  // the value names none. The number is not checked against ProfileNum.
  std::array<std::optional<int>, kOnboardSlotCount> applied;
  int curProfile = 0;  // "CurProfile"
};

AddProfileKeys readAddProfileKeys(const std::filesystem::path& deviceFolder);

// The key of added profile i: "Profile%d".
std::string addedProfileKey(int index);
// The number of an added profile's key, read from its eighth character on
// ("Profile12" gives 12); nullopt when no digits follow.
std::optional<int> addedProfileNumber(std::string_view key);

bool writeProfileNum(const std::filesystem::path& deviceFolder, int count);
bool writeProfileName(const std::filesystem::path& deviceFolder, int index, std::string_view name);
bool deleteProfileName(const std::filesystem::path& deviceFolder, int index);
// Writes "ApplyProfile%d" of the slot as the added profile's key.
bool writeApplyProfile(const std::filesystem::path& deviceFolder, int slot, int addedIndex);
bool writeCurProfile(const std::filesystem::path& deviceFolder, int profile);

// The mouse's DPI step of each of the eight levels, per onboard profile 0 ... 2,
// in section "ChipReset%d" of the mouse's chip number.
inline constexpr int kMouseProfileCount = 3;
inline constexpr int kDpiLevelCount = 8;
using MouseDpiValues = std::array<std::array<int, kDpiLevelCount>, kMouseProfileCount>;

enum class DpiValueSet {
  Applied,  // "profile%d": as last applied
  Factory,  // "profile_reset%d": read on a reset, never written
};

// Lists shorter than eight numbers read the missing ones as 0.
MouseDpiValues readMouseDpiValues(const std::filesystem::path& deviceFolder, int chipNumber, DpiValueSet set);
// Writes the "profile%d" keys as "%d" for the first value and ",%d" for each further one.
bool writeMouseDpiValues(const std::filesystem::path& deviceFolder, int chipNumber, const MouseDpiValues& values);

}  // namespace qel
