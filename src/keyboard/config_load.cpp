/*
 * Loads a working file through a caller's reader and sorts the outcome into a FileLoad, keeping
 * damaged files aside before any save can overwrite them.
 */
#include "keyboard/config_load.h"

#include <system_error>

#include "platform/debug_log.h"
#include "platform/file_notices.h"

namespace qel::keyboard {

FileLoad readWorkingFile(const std::filesystem::path& file,
                         const std::function<void(const Json& document, ConfigProblems& problems)>& read,
                         ConfigProblems& problems) {
  std::error_code error;
  // A failed existence check falls through to the read, so an unreachable file ends as damaged,
  // not missing.
  if (!std::filesystem::exists(file, error) && !error) return FileLoad::Missing;
  // Only problems added by this call are counted; earlier entries of the shared list are ignored.
  const std::size_t before = problems.size();
  if (const auto document = loadConfigDocument(file, problems)) read(*document, problems);
  if (problems.size() == before) return FileLoad::Read;

  std::string reason = problems[before];
  // Three new problems give the first one plus " (and 2 more)".
  if (problems.size() - before > 1) reason += " (and " + std::to_string(problems.size() - before - 1) + " more)";
  for (std::size_t i = before; i < problems.size(); ++i)
    debugLog("keyboard settings " + file.string() + ": " + problems[i]);
  // The copy comes first: whatever the caller saves later may replace the file.
  const auto copy = reportUnreadableFile(file, reason);
  if (copy.empty()) {
    debugLog("keyboard settings " + file.string() + ": no copy could be kept; nothing will be written over it");
    return FileLoad::Unusable;
  }
  return FileLoad::Replaced;
}

void keepOriginalOfCorrectedFile(const std::filesystem::path& file) {
  // Nothing is logged when no copy was kept.
  if (const auto copy = reportCorrectedFile(file, "values out of range were corrected"); !copy.empty()) {
    debugLog("keyboard settings " + file.string() + ": values out of range were corrected; the original is kept as " +
             copy.string());
  }
}

}  // namespace qel::keyboard
