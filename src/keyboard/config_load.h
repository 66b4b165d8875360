#pragma once
// Reading a keyboard working file ("KBConfig.json", "ResetKBconfig.json", each
// "Profile%d.json") so that damage never costs the user the file: a file that exists
// but cannot be read, or reads with members of the wrong type, is kept aside before
// anything can be written over it, and the caller puts the factory values in its place.

#include <filesystem>
#include <functional>

#include "keyboard/keyboard_config_json.h"

namespace qel::keyboard {

enum class FileLoad {
  Read,      // read; the caller checks its values against their ranges
  Missing,   // no file: the factory values, nobody is told
  Replaced,  // damaged: kept aside and reported; the factory values take its place
  Unusable,  // damaged and no copy could be made: nothing may be saved over it or sent from it
};

// Whether settings loaded this way may be saved over the file and sent to the keyboard.
inline bool mayWrite(FileLoad load) { return load != FileLoad::Unusable; }

// Reads the file with read (which fills the caller's scratch copy and notes every
// member it cannot take). Only Read means the scratch copy holds the file; problems
// then lists nothing. For a damaged file problems says why, and the file has been
// kept aside with reportUnreadableFile.
FileLoad readWorkingFile(const std::filesystem::path& file,
                         const std::function<void(const Json& document, ConfigProblems& problems)>& read,
                         ConfigProblems& problems);

// A file read whole but with values that had to be brought into range: the next save
// writes the corrected values over it, so the user's original is kept aside first and
// the user told.
void keepOriginalOfCorrectedFile(const std::filesystem::path& file);

}  // namespace qel::keyboard
