#pragma once
// The key matrix of a keyboard ("/Config/KBconfig.ini", section "KBconfig"): which key
// code sits at which of the 160 matrix positions "r_c" (row 0 ... 19, column 0 ... 7).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "keyboard/keyboard_config_json.h"
#include "keyboard/keyboard_records.h"

namespace qel::keyboard {

// Position text -> key code, in ascending order of the text ("10_0" sorts before "1_0").
using KeyMatrix = std::map<std::string, int>;

// All 160 positions; a missing, empty or non-numeric value reads as 0.
KeyMatrix readKeyMatrix(const std::filesystem::path& deviceFolder);

// The first position, in text order, that holds the code; "Null1" when none does.
std::string positionOfCode(const KeyMatrix& matrix, int code);

// r x 8 + c for a position "r_c" inside the matrix; nullopt for "Null1" or anything else.
std::optional<int> keyIndexOfPosition(std::string_view position);

// The keys the device picture ("/Position/KBKey.json") shows, with their default codes
// from the profile's records: the keys a key matrix must place.
std::vector<std::pair<std::string, int>> pictureKeyCodes(const std::filesystem::path& deviceFolder,
                                                         const ProfileSettings& profile);

// Why a chosen file cannot be a key matrix: no "[KBconfig]" section, or keys of the
// picture whose default code no position holds (named, with their codes). Empty when
// the file can be taken.
ConfigProblems checkKeyMatrixFile(const std::filesystem::path& file,
                                  const std::vector<std::pair<std::string, int>>& requiredKeys);

// The matrix import's file work: the current matrix file is copied to
// "/Config/KBConfig_back.ini", then the chosen file over the matrix file. False (with
// a debug line) when either copy fails; a failed second copy leaves the matrix file as it was.
bool importKeyMatrixFile(const std::filesystem::path& deviceFolder, const std::filesystem::path& chosenFile);

}  // namespace qel::keyboard
