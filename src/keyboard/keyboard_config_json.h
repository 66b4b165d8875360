#pragma once
// The two JSON forms of a keyboard configuration.
//
// All profiles ("/Config/KBConfig.json", "/Config/ResetKBconfig.json", exports):
//   {"KBconfig": {"KBKey": {"btn_KBKey_A": [p0, p1, p2, p3]}, "FnKey": {...},
//                 "KBKeyMacro": {"btn_KBKey_A": [{"grpGuid", "macGuid", "MemMacId"}, ...]},
//                 "FnKeyMacro": {... {"grpGuid", "macGuid", "FnMemMacId"} ...},
//                 "KBled": [[14 mode objects] per profile], "KBmain": {"ver", "curporfile"}}}
// One profile ("Profile%d.json", exports of the current profile): the same members with
// one value per button instead of an array, "KBled" the 14 mode objects of the profile,
// "KBmain" {"curporfile"}, and "SingleProfile": 1 beside "KBconfig".
//
// The readers never throw. A member of the wrong type is reported in the problem list
// and skipped; everything else is read. Button names the profile does not have are
// ignored. A caller that must not change anything on a bad file (an import) reads into
// a copy and keeps it only when the problem list stays empty.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "keyboard/keyboard_records.h"

namespace qel::keyboard {

using Json = nlohmann::json;
// One line per member that could not be read, e.g.
// "KBconfig.KBKey.btn_KBKey_A[1]: expected an integer, found string".
using ConfigProblems = std::vector<std::string>;

// The "KBmain" values of an all-profiles document, when present and readable.
struct ConfigHeader {
  std::optional<int> version;         // "ver"
  std::optional<int> currentProfile;  // "curporfile"
};

// Reads a file as a JSON object; nullopt (and a problem, without the path) when it is missing, unreadable,
// larger than the cap, not JSON, or not an object.
std::optional<Json> loadConfigDocument(const std::filesystem::path& file, ConfigProblems& problems);

// Whether the document says it holds one profile ("SingleProfile": 1).
bool isSingleProfileDocument(const Json& document);

// Element p of every array goes to profiles[p] (profiles beyond the arrays keep their values).
void readAllProfiles(const Json& document, std::span<ProfileSettings> profiles, ConfigHeader& header,
                     ConfigProblems& problems);

// Fills one profile. Scroll-wheel controls are taken under the target profile's own
// names, whichever profile number the file's names carry.
void readOneProfile(const Json& document, ProfileSettings& profile, int targetProfile, ConfigProblems& problems);

// The one-profile document (with "SingleProfile": 1); macro bindings are written for
// the keys that have one.
Json oneProfileDocument(const ProfileSettings& profile, int currentProfile);

// The all-profiles document of the given profiles (element p of every array is profiles[p];
// a button missing from a profile is written as 0 there).
Json allProfilesDocument(std::span<const ProfileSettings> profiles, int version, int currentProfile);

// Writes a document with an indentation of 4, replacing the file atomically.
bool writeConfigDocument(const std::filesystem::path& file, const Json& document);

}  // namespace qel::keyboard
