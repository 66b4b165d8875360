#pragma once
// Copies of the files an import, a reset or a matrix import is about to overwrite, so
// that the user can take the operation back. One copy per kind of operation, in
// deviceFolder/Config/Undo/<kind>/: the files under numbered names and "files.json",
// which lists each original (relative to the device folder) and whether it existed.
// The list is written last: a backup cut short is never offered.

#include <filesystem>
#include <span>
#include <string_view>

namespace qel::keyboard {

enum class UndoKind { Import, Reset, Matrix };

std::string_view undoKindName(UndoKind kind);

// Replaces the kind's backup with the files as they are now (a missing file is noted as
// missing, so that undoing removes it again). False, with a debug line, when a file
// exists but cannot be read or the copy cannot be written.
bool keepBackup(const std::filesystem::path& deviceFolder, UndoKind kind, std::span<const std::filesystem::path> files);

bool hasBackup(const std::filesystem::path& deviceFolder, UndoKind kind);

// Puts every listed file back as it was and removes the backup. False (the backup
// stays) when the list is unreadable or a file cannot be restored.
bool restoreBackup(const std::filesystem::path& deviceFolder, UndoKind kind);

}  // namespace qel::keyboard
