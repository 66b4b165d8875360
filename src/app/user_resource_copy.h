#pragma once
// Keeping the per-user copy of "res/" in step with the install it came from. A file the
// user never changed follows the install (a newer skin, language file or device folder
// replaces it); a file the user changed, or made, is theirs and never touched. Whether a
// file was changed is told by the copy's manifest (shipped_manifest.h); a file whose
// origin is unknown is kept unless it already equals the install's.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/file_io.h"

namespace qel {

// Copies one file whole; false with the reason on failure. Tests stand in for
// copyFileAtomically to stop a run half-way.
using ResourceFileCopier =
    std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error)>;

struct ResourceCopyOutcome {
  // False when a file could not be listed, read, copied or the manifest written: the
  // files done stay (each whole, old or new), and the next start does the rest.
  bool complete = false;
  std::size_t copied = 0;    // missing in the copy
  std::size_t replaced = 0;  // unchanged by the user, changed by the install
  std::size_t kept = 0;      // changed by the user (or of unknown origin) and different
  std::size_t compared = 0;  // files whose contents were read; none when the install is unchanged
};

// Brings userRes up to date with factoryRes (creating it when missing). Cheap when the
// install has not changed since the last complete run: then only missing files are
// copied and no content is read.
ResourceCopyOutcome updateUserResourceTree(const std::filesystem::path& factoryRes,
                                           const std::filesystem::path& userRes,
                                           const ResourceFileCopier& copy = copyFileAtomically);

}  // namespace qel
