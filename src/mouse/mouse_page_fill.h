#pragma once
// Filling a mouse model for a device folder, as the mouse page does when a mouse
// connects, and the reloads that follow an import or a reset.

#include <filesystem>

#include "knowledge/device_stamps.h"
#include "mouse/mouse_config_file.h"
#include "mouse/mouse_exchange.h"
#include "mouse/mouse_model.h"

namespace qel::mouse {

struct MouseFillResult {
  ConfigReadResult config;   // how the working file read (the model keeps its state on failure)
  bool stampsDrawn = false;  // all four stamps were 0 and new ones were drawn
};

// Reads the description (drawing stamps when all four are 0), the page settings
// and the working file; takes the DPI steps from "ChipReset" ("profile%d"), clamps
// every step to the DPI table and disables the levels from "UI_DPI_GEAR_NUM" on in
// the current profile.
MouseFillResult fillMouseModel(const std::filesystem::path& deviceFolder, const std::filesystem::path& settingsFile,
                               MouseModel& model, StampGenerator& generator);

// Every level's step within 1 ... the DPI row count (at least 1 without rows).
void clampDpiSteps(MouseModel& model);
// Levels from index "UI_DPI_GEAR_NUM" on are switched off in the profile (a model
// without the key keeps its levels).
void disableLevelsBeyondGearNum(MouseModel& model, int profile);

// Draws new stamps for slots first ... last and writes each at once ("RANDOM").
void renewStamps(const std::filesystem::path& deviceFolder, ConfigStamps& stamps, StampGenerator& generator, int first,
                 int last);

// Import: writes the checked plan (see writeMouseImport); on success reloads the
// model with the file's DPI steps (stored back as "profile%d") and draws new stamps
// for slots 0 ... 3. The caller then starts a forced full write.
ExchangeResult importAndReload(const std::filesystem::path& deviceFolder, const std::filesystem::path& settingsFile,
                               const ImportPlan& plan, MouseModel& model, StampGenerator& generator);
// The same for source read onto model (see planMouseImport; no macro check).
ExchangeResult importAndReload(const std::filesystem::path& deviceFolder, const std::filesystem::path& settingsFile,
                               std::string_view modelName, const std::filesystem::path& source, MouseModel& model,
                               StampGenerator& generator);

// Reset: the factory file over the working file (the old one kept for an undo), the
// factory settings of section "Reset" into "Set" (the old ones kept beside it), a reload whose DPI steps come from
// "profile_reset%d" (and are written back as "profile%d"), and new stamps for slots 0 ... 3. The caller then starts a
// forced full write.
ExchangeResult resetAndReload(const std::filesystem::path& deviceFolder, const std::filesystem::path& settingsFile,
                              MouseModel& model, StampGenerator& generator);

// Undo of an import or a reset: the kept working file back (and, for a reset, the
// kept power and sensor settings), then a reload as after an import. The caller then starts a forced full write.
ExchangeResult undoAndReload(const std::filesystem::path& deviceFolder, const std::filesystem::path& settingsFile,
                             UndoKind kind, MouseModel& model, StampGenerator& generator);

}  // namespace qel::mouse
