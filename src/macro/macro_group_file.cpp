/*
 * Reads and writes group files. readGroupFile loads the text and parses it. It requires an object
 * with "GrpName", then runs the macro file's own group reader on a copy and rejects the file at
 * the first problem. writeGroupFile strips device bindings through exportForm and writes the text
 * atomically. Each failure is logged and, when error is given, returned through it.
 */
#include "macro/macro_group_file.h"

#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/json_read.h"

namespace qel::macro {
namespace {

// Logs the reason next to the file name, passes it to the caller if asked, and yields nullopt so
// callers can return it directly.
std::optional<Json> fail(const std::filesystem::path& file, std::string reason, std::string* error) {
  debugLog("macro group file " + file.string() + ": " + reason);
  if (error) *error = std::move(reason);
  return std::nullopt;
}

}  // namespace

std::optional<Json> readGroupFile(const std::filesystem::path& file, std::string* error) {
  const auto text = readFile(file);
  if (!text) return fail(file, "cannot be read", error);
  std::string reason;
  auto parsed = parseJson(*text, &reason);
  if (!parsed) return fail(file, reason, error);
  Json group = std::move(*parsed);
  if (!group.is_object())
    return fail(file, "expected a group object, found " + std::string(jsonTypeName(group)), error);
  if (!group.contains("GrpName")) return fail(file, "no GrpName", error);
  // Read it as the macro file will be read after the import, on a copy: whatever
  // that reader would not accept must not get into the macro file.
  Json probe = group;
  ReadProblems problems;
  readGroup(probe, "group", problems);
  // Only the first problem reported becomes the reason.
  if (!problems.empty()) return fail(file, problems.front(), error);
  return group;
}

Json exportForm(Json group) {
  const auto info = group.find("MacroInfo");
  // A missing or non-array "MacroInfo" is passed through unchanged, as are non-object entries
  // inside it.
  if (info != group.end() && info->is_array()) {
    for (auto& macro : *info) {
      if (!macro.is_object()) continue;
      macro["BindKeys"] = 0;
      macro.erase("BindKeysInfo");
    }
  }
  return group;
}

bool writeGroupFile(const std::filesystem::path& file, const Json& group, std::string* error) {
  std::string reason;
  // exportForm takes its group by value, so the bindings are stripped from a copy and the caller's
  // group keeps them.
  if (!writeFileAtomically(file, dumpFile(exportForm(group)), &reason)) {
    debugLog("macro group export: " + reason);
    if (error) *error = reason;
    return false;
  }
  return true;
}

}  // namespace qel::macro
