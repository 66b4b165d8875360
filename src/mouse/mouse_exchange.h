#pragma once
// Export, import, reset and their undo for a mouse's working file. The dialogs
// belong to the page; these take the chosen paths.
//
// An import reads the chosen file onto the current configuration: what the file
// does not carry stays. It is refused, changing nothing, when the file cannot be
// read, names another model, carries none of the mouse sections, has a member of
// the wrong type or a value the mouse does not allow. Import and reset keep the
// working file they replace, so that either can be undone.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "mouse/mouse_model.h"
#include "mouse/mouse_ranges.h"

namespace qel::mouse {

// The language texts the page shows when an exchange file is refused; the second
// one's "%1" is the member and its value.
inline constexpr std::string_view kImportErrorMessage = "ImportErr";
inline constexpr std::string_view kImportValueMessage = "ImportValueErr";
// The file dialogs' filter and default extension.
inline constexpr std::string_view kExchangeFilterName = "Config Flie(*.Mouse.Config)";
inline constexpr std::string_view kExchangeFilterPattern = "*.Mouse.Config";
inline constexpr std::string_view kExchangeDefaultExtension = "Config";
inline constexpr std::string_view kExchangeSuffix = ".Mouse.Config";

struct ExchangeResult {
  bool ok = false;
  std::string messageKey;      // the language text to show when refused (empty when none)
  std::string error;           // for the debug output
  std::string detail;          // "%1" of the message: the member and its value
  std::filesystem::path file;  // export: the file written

  explicit operator bool() const { return ok; }
};

// What an undo takes back.
enum class UndoKind { Import, Reset };

// The copy of the working file an import or a reset made before replacing it.
std::filesystem::path mouseUndoPath(const std::filesystem::path& deviceFolder, UndoKind kind);
bool canUndo(const std::filesystem::path& deviceFolder, UndoKind kind);
// The power and sensor settings a reset replaced in the settings file.
std::filesystem::path mousePageSettingsUndoPath(const std::filesystem::path& deviceFolder);

// The target with the suffix the import filter lists: "backup" and "backup.Config"
// both become "backup.Mouse.Config".
std::filesystem::path withExchangeSuffix(const std::filesystem::path& target);

// Writes the working file with "MouseName" (the UTF-16 code units of modelName,
// given as UTF-8) to target, under withExchangeSuffix(target). The working file is
// not changed.
ExchangeResult exportMouseConfig(const std::filesystem::path& deviceFolder, std::string_view modelName,
                                 const std::filesystem::path& target);

// A checked import, not yet written: the configuration it gives and the sections
// the file carries ("mousekey", "mouseadv", ...), for the page's question.
struct ImportPlan {
  ExchangeResult check;
  MouseModel model;
  std::vector<std::string> sections;
};

// Reads source onto current (whose description must be filled). Refused with
// "ImportErr" when it cannot be read or parsed, has no "MouseName" (or one that is
// not a list of UTF-16 code units), names another model, carries no mouse section
// or has a member of the wrong type; with "ImportValueErr" when a value it brings
// is out of range (or binds a macro macroExists does not know).
ImportPlan planMouseImport(const std::filesystem::path& source, std::string_view modelName, const MouseModel& current,
                           const MacroExists& macroExists = {});

// Keeps the working file (for "undo import"), then writes the plan's configuration
// as the working file. Nothing is written when the copy cannot be made.
ExchangeResult writeMouseImport(const std::filesystem::path& deviceFolder, const ImportPlan& plan);

// Both steps onto the device folder's working file as it loads (see loadMouseConfig).
ExchangeResult importMouseConfig(const std::filesystem::path& deviceFolder, std::string_view modelName,
                                 const std::filesystem::path& source);

// Keeps the working file (for "undo reset"), then copies the factory file over it.
ExchangeResult resetMouseConfigFile(const std::filesystem::path& deviceFolder);

// Puts the kept copy back as the working file.
ExchangeResult undoMouseConfigFile(const std::filesystem::path& deviceFolder, UndoKind kind);

}  // namespace qel::mouse
