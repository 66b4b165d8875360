#pragma once
// The settings file must be readable before anything reads it: the window takes its
// instance name and skin folder from it, and without them it cannot start.

#include <filesystem>
#include <string_view>

namespace qel {

enum class SettingsFileState {
  Intact,     // readable, with its instance name and skin folder
  Recreated,  // was missing: written from the factory values
  Replaced,   // was unreadable: kept aside, reported and written from the factory values
  Unusable,   // could not be written; the program goes on with what it finds
};

// Makes "file" a readable settings file. The factory values come from factoryFile (the
// copy the program ships) when that is another file and readable itself, otherwise
// from the built-in copy. A file counts as unreadable when it is not a regular file,
// cannot be read, exceeds the INI size cap or lacks "[Init]" MutexName or ResPath.
SettingsFileState ensureSettingsFile(const std::filesystem::path& file, const std::filesystem::path& factoryFile);

// The settings the program ships ("res/Set.ini" as generated from tools/data/res/).
std::string_view builtInSettingsText();

}  // namespace qel
