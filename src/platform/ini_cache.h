#pragma once
// Parsed profile (INI) files kept while the file on disk is unchanged, so that reading
// many keys of one file parses it once. A file counts as unchanged while its device,
// inode, size, modification and change times (with nanoseconds) stay the same; a file
// modified within the last two seconds, so recently that a further write could keep
// those times, is parsed afresh every time. Safe to call from any thread.

#include <filesystem>
#include <memory>

#include "platform/ini_document.h"

namespace qel::ini {

enum class FileState { Loaded, Missing, Oversized, Unavailable };

struct LoadedProfile {
  FileState state = FileState::Missing;
  std::shared_ptr<const ProfileDocument> document;  // never null; empty unless Loaded
};

LoadedProfile loadProfile(const std::filesystem::path& file);

// Drops the kept parse of that file; the program's own writes call it.
void forgetProfile(const std::filesystem::path& file);

}  // namespace qel::ini
