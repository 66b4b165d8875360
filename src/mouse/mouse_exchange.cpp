/*
 * Moves a mouse's working JSON file in and out of exchange files and swaps it with its factory
 * file or its kept copies. Export parses the working file, adds the model name as UTF-16 code
 * units and writes the result atomically under the exchange suffix. Import happens in two steps:
 * planMouseImport reads and checks the file onto a copy of the current model without touching
 * disk, then writeMouseImport keeps the working file for undo and only after that saves. Reset and
 * undo use the same kept copies.
 */
#include "mouse/mouse_exchange.h"

#include <algorithm>
#include <optional>

#include "knowledge/device_feature.h"
#include "mouse/mouse_config_file.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/json_read.h"
#include "platform/text.h"

namespace qel::mouse {
namespace {

// Byte limit passed to readJsonFile for exchange files: 16 × 1024 × 1024 = 16,777,216 bytes.
constexpr std::size_t kMaxExchangeBytes = 16u * 1024u * 1024u;

// A refusal carries the "ImportErr" text key for the page and the detailed error for the debug
// log; planMouseImport replaces the key for value errors.
ExchangeResult refused(std::string error) {
  debugLog("mouse import refused: " + error);
  return {false, std::string(kImportErrorMessage), std::move(error), {}, {}};
}

// Disk failures log with a context prefix but leave messageKey empty, unlike refused.
ExchangeResult failed(std::string_view what, std::string error) {
  debugLog(std::string(what) + ": " + error);
  return {false, {}, std::move(error), {}, {}};
}

// Any element that is not an integer in 0 ... 0xFFFF rejects the whole name, e.g. [77, 70000]
// gives nullopt; an empty array gives an empty name.
std::optional<std::u16string> unitsOf(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::u16string name;
  for (const auto& unit : value) {
    if (!unit.is_number_integer()) return std::nullopt;
    const auto number = unit.get<std::int64_t>();
    if (number < 0 || number > 0xFFFF) return std::nullopt;
    name.push_back(static_cast<char16_t>(number));
  }
  return name;
}

// Compares from the back with ASCII-only lowering, so "x.MOUSE.config" matches ".Mouse.Config";
// bytes outside A-Z must match exactly.
bool endsWithIgnoringCase(const std::string& text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

// The working file is copied before anything replaces it; a missing working file
// leaves no copy (there is nothing to go back to) and an old copy is removed, so an
// undo can never bring back something older than what it replaced.
bool keepForUndo(const std::filesystem::path& deviceFolder, UndoKind kind, std::string* error) {
  const auto working = mouseConfigPath(deviceFolder);
  const auto copy = mouseUndoPath(deviceFolder, kind);
  std::error_code code;
  if (!std::filesystem::exists(working, code)) {
    std::filesystem::remove(copy, code);
    return true;
  }
  // A failed copy returns false, so callers stop before anything replaces the working file.
  return copyFileAtomically(working, copy, error);
}

}  // namespace

std::filesystem::path mouseUndoPath(const std::filesystem::path& deviceFolder, UndoKind kind) {
  return deviceFolder / "Config" /
         (kind == UndoKind::Import ? "MouseConfig.before-import.json" : "MouseConfig.before-reset.json");
}

std::filesystem::path mousePageSettingsUndoPath(const std::filesystem::path& deviceFolder) {
  return deviceFolder / "Config" / "MouseSettings.before-reset.ini";
}

bool canUndo(const std::filesystem::path& deviceFolder, UndoKind kind) {
  std::error_code code;
  return std::filesystem::is_regular_file(mouseUndoPath(deviceFolder, kind), code);
}

std::filesystem::path withExchangeSuffix(const std::filesystem::path& target) {
  std::string name = target.filename().string();
  if (endsWithIgnoringCase(name, kExchangeSuffix)) return target;
  // The dialog's default extension gives "name.Config".
  constexpr std::string_view kDefault = ".Config";
  // The ".Config" check is also case-insensitive, so "backup.config" loses its last seven
  // characters before the suffix is added.
  if (endsWithIgnoringCase(name, kDefault)) name.resize(name.size() - kDefault.size());
  return target.parent_path() / (name + std::string(kExchangeSuffix));
}

ExchangeResult exportMouseConfig(const std::filesystem::path& deviceFolder, std::string_view modelName,
                                 const std::filesystem::path& target) {
  Json document;
  if (const auto parsed = parseConfigFile(mouseConfigPath(deviceFolder), document); !parsed) {
    return failed("mouse export", parsed.error);
  }
  if (!document.is_object())
    return failed("mouse export", mouseConfigPath(deviceFolder).string() + ": not a JSON object");
  // The name is stored as an array of integers, the form unitsOf reads back on import.
  Json units = Json::array();
  for (const char16_t unit : toUtf16(modelName)) units.push_back(static_cast<int>(unit));
  document["MouseName"] = std::move(units);
  const auto file = withExchangeSuffix(target);
  std::string error;
  if (!writeFileAtomically(file, document.dump(4), &error)) {
    return failed("mouse export to " + file.string(), error);
  }
  return {true, {}, {}, {}, file};
}

ImportPlan planMouseImport(const std::filesystem::path& source, std::string_view modelName, const MouseModel& current,
                           const MacroExists& macroExists) {
  ImportPlan plan;
  // The plan starts as the current model, so every refusal hands back an unchanged model and
  // members the file lacks keep their current values.
  plan.model = current;
  std::string error;
  const auto parsed = readJsonFile(source, &error, kMaxExchangeBytes);
  if (!parsed) {
    plan.check = refused(source.string() + ": " + error);
    return plan;
  }
  const Json& document = *parsed;
  if (!document.is_object() || !document.contains("MouseName")) {
    plan.check = refused(source.string() + ": no \"MouseName\"");
    return plan;
  }
  const auto name = unitsOf(document["MouseName"]);
  if (!name) {
    plan.check = refused(source.string() + ": \"MouseName\" is not a list of UTF-16 code units");
    return plan;
  }
  // Both names are compared after ASCII lowering, so a difference in case alone does not refuse a
  // file.
  if (toLowerAscii(*name) != toLowerAscii(toUtf16(modelName))) {
    plan.check =
        refused(source.string() + ": made for \"" + toUtf8(*name) + "\", not \"" + std::string(modelName) + "\"");
    return plan;
  }
  if (const auto read = readMouseConfigOnto(document, plan.model); !read) {
    // readMouseConfigOnto may have changed plan.model partway before failing, so the model is set
    // back to current.
    plan.model = current;
    plan.check = refused(source.string() + ": " + read.error);
    return plan;
  }
  // Only what the file brings counts against it.
  const auto before = findOutOfRange(current, macroExists);
  for (const auto& issue : findOutOfRange(plan.model, macroExists)) {
    const bool old = std::any_of(before.begin(), before.end(), [&](const ValueIssue& known) {
      return known.member == issue.member && known.value == issue.value;
    });
    if (old) continue;
    plan.model = current;
    plan.check = refused(source.string() + ": " + describeIssue(issue));
    plan.check.messageKey = std::string(kImportValueMessage);
    plan.check.detail = issue.member + " = " + issue.value;
    return plan;
  }
  plan.sections = mouseSectionsIn(document);
  // On success, check.file holds the source path.
  plan.check = {true, {}, {}, {}, source};
  return plan;
}

ExchangeResult writeMouseImport(const std::filesystem::path& deviceFolder, const ImportPlan& plan) {
  // A refused plan is returned as it is, so nothing is copied or written.
  if (!plan.check) return plan.check;
  std::string error;
  // The copy comes before the save, so a failed copy leaves the working file untouched and a
  // successful save can be undone.
  if (!keepForUndo(deviceFolder, UndoKind::Import, &error)) {
    return failed("mouse import: working file not kept, nothing imported", error);
  }
  if (!saveMouseConfig(deviceFolder, plan.model)) return failed("mouse import", "working file not written");
  return {true, {}, {}, {}, {}};
}

ExchangeResult importMouseConfig(const std::filesystem::path& deviceFolder, std::string_view modelName,
                                 const std::filesystem::path& source) {
  MouseModel current;
  // The description is read first because planMouseImport needs it filled; no macroExists is
  // passed, so its default is used.
  current.description = readMouseDescription(deviceFolder);
  loadMouseConfig(deviceFolder, current);
  return writeMouseImport(deviceFolder, planMouseImport(source, modelName, current));
}

ExchangeResult resetMouseConfigFile(const std::filesystem::path& deviceFolder) {
  std::string error;
  if (!keepForUndo(deviceFolder, UndoKind::Reset, &error)) {
    return failed("mouse reset: working file not kept, nothing reset", error);
  }
  // The factory file is copied only after the undo copy exists.
  if (!copyFileAtomically(mouseResetConfigPath(deviceFolder), mouseConfigPath(deviceFolder), &error)) {
    return failed("mouse reset: factory file not copied", error);
  }
  return {true, {}, {}, {}, {}};
}

ExchangeResult undoMouseConfigFile(const std::filesystem::path& deviceFolder, UndoKind kind) {
  const auto copy = mouseUndoPath(deviceFolder, kind);
  std::string error;
  // Without a kept copy, the working file is not touched.
  if (!canUndo(deviceFolder, kind)) return failed("mouse undo", copy.string() + ": nothing to undo");
  if (!copyFileAtomically(copy, mouseConfigPath(deviceFolder), &error)) return failed("mouse undo", error);
  return {true, {}, {}, {}, {}};
}

}  // namespace qel::mouse
