/*
 * Fills a mouse model from a device folder and its settings file, and wraps import, undo and reset
 * so that each replaces the working file and then reloads the model. Every path runs through fill,
 * which reads the description, draws stamps if needed, reads the page settings and the working
 * file, optionally takes DPI steps from the DPI memory, then clamps the steps and switches off
 * levels past the shown count. The replacing paths need a fixed order: mark the stamps invalid,
 * replace the file, reload, and only then draw fresh stamps for all slots with renewStamps.
 */
#include "mouse/mouse_page_fill.h"

#include <algorithm>
#include <optional>

#include "knowledge/device_feature.h"
#include "mouse/mouse_dpi_memory.h"
#include "mouse/mouse_page_settings.h"
#include "platform/debug_log.h"

namespace qel::mouse {
namespace {

// stepSet nullopt keeps the working file's steps: after an import or an undo the
// file holds the steps the user chose, and the description's are the old ones.
MouseFillResult fill(const std::filesystem::path& deviceFolder, const std::filesystem::path& settingsFile,
                     MouseModel& model, StampGenerator& generator, std::optional<DpiValueSet> stepSet) {
  MouseFillResult result;
  // The description comes first because everything after it uses it: ensureStamps gets its stamps,
  // loadMouseConfig reads into the same model, clampDpiSteps uses dpiGearNum and
  // disableLevelsBeyondGearNum uses uiDpiGearNum.
  model.description = readMouseDescription(deviceFolder);
  result.stampsDrawn = ensureStamps(deviceFolder, model.description.stamps, generator);
  model.pageSettings = readPageSettings(settingsFile);
  result.config = loadMouseConfig(deviceFolder, model);
  // Given a step set, the steps read for the chip replace those the working file just loaded;
  // fillMouseModel passes Applied and a reset passes Factory.
  if (stepSet) {
    applyDpiSteps(model, readMouseDpiValues(deviceFolder, model.description.chipNumber, *stepSet));
  }
  // Clamping comes after both step sources, so steps from the file or from the DPI memory all end
  // up inside the table.
  clampDpiSteps(model);
  // Only the current profile has its extra levels switched off; the other profiles keep theirs.
  disableLevelsBeyondGearNum(model, model.main.currentProfile);
  return result;
}

void reloadWithFileSteps(const std::filesystem::path& deviceFolder, const std::filesystem::path& settingsFile,
                         MouseModel& model, StampGenerator& generator) {
  const auto filled = fill(deviceFolder, settingsFile, model, generator, std::nullopt);
  // Steps are stored back only when the config read allows saving; because of the short circuit,
  // storeDpiSteps is not even called otherwise, and a failed store is only logged.
  if (filled.config.saveAllowed && !storeDpiSteps(deviceFolder, model)) debugLog("mouse reload: DPI steps not stored");
  // Fresh stamps for every slot end the replacement that markBeingReplaced began.
  renewStamps(deviceFolder, model.description.stamps, generator, 0, kStampCount - 1);
}

// Import, reset and undo replace the working file: until the new stamps are drawn
// after it, the file's stamps must name no configuration, or a program killed in
// between would find the mouse "unchanged" against the new file.
bool markBeingReplaced(const std::filesystem::path& deviceFolder) {
  if (invalidateStamps(deviceFolder, 0, kStampCount - 1)) return true;
  debugLog("mouse: the stamps in " + deviceFolder.string() + " cannot be marked; the working file stays");
  return false;
}

ExchangeResult notReplaced() {
  // A failed result that carries the shared import error message and the reason; its last two
  // members stay empty.
  return {false, std::string(kImportErrorMessage), "the stamps cannot be written", {}, {}};
}

}  // namespace

MouseFillResult fillMouseModel(const std::filesystem::path& deviceFolder, const std::filesystem::path& settingsFile,
                               MouseModel& model, StampGenerator& generator) {
  // A connecting mouse takes its steps from the Applied set in the DPI memory, not from the
  // working file.
  return fill(deviceFolder, settingsFile, model, generator, DpiValueSet::Applied);
}

void clampDpiSteps(MouseModel& model) {
  // With rows = 8, a step of 12 becomes 8 and a step of 0 becomes 1; with rows = 0 the upper bound
  // is max(0, 1) = 1, so every step becomes 1.
  const int rows = model.description.dpiGearNum;
  for (auto& profile : model.profiles) {
    for (auto& level : profile.dpiLevels) level.step = std::clamp(level.step, 1, std::max(rows, 1));
  }
}

void disableLevelsBeyondGearNum(MouseModel& model, int profile) {
  const int shown = model.description.uiDpiGearNum;
  // A shown count of 0 or less, or a profile outside 0 ... kProfileCount - 1, changes nothing.
  if (shown <= 0 || profile < 0 || profile >= kProfileCount) return;
  auto& levels = model.profiles[static_cast<std::size_t>(profile)].dpiLevels;
  // With shown = 3 and five levels, levels 3 and 4 are disabled and levels 0 to 2 keep their
  // state.
  for (std::size_t k = static_cast<std::size_t>(shown); k < levels.size(); ++k) levels[k].enabled = 0;
}

void renewStamps(const std::filesystem::path& deviceFolder, ConfigStamps& stamps, StampGenerator& generator, int first,
                 int last) {
  // A negative first starts at slot 0 and slots past kStampCount - 1 are skipped; if first is
  // greater than last, nothing is drawn.
  for (int p = std::max(first, 0); p <= last && p < kStampCount; ++p) {
    stamps[static_cast<std::size_t>(p)] = generator.next();
    // A failed write keeps the new stamp in memory; the next full check then rewrites.
    writeStamp(deviceFolder, p, stamps[static_cast<std::size_t>(p)]);
  }
}

ExchangeResult importAndReload(const std::filesystem::path& deviceFolder, const std::filesystem::path& settingsFile,
                               const ImportPlan& plan, MouseModel& model, StampGenerator& generator) {
  // The stamps are marked only when the plan's check flag is set; an unchecked plan goes straight
  // to writeMouseImport.
  if (plan.check && !markBeingReplaced(deviceFolder)) return notReplaced();
  auto result = writeMouseImport(deviceFolder, plan);
  // A failed write returns before any reload, so the model and its stamps stay as they were in
  // memory.
  if (!result) return result;
  reloadWithFileSteps(deviceFolder, settingsFile, model, generator);
  return result;
}

ExchangeResult importAndReload(const std::filesystem::path& deviceFolder, const std::filesystem::path& settingsFile,
                               std::string_view modelName, const std::filesystem::path& source, MouseModel& model,
                               StampGenerator& generator) {
  return importAndReload(deviceFolder, settingsFile, planMouseImport(source, modelName, model), model, generator);
}

ExchangeResult undoAndReload(const std::filesystem::path& deviceFolder, const std::filesystem::path& settingsFile,
                             UndoKind kind, MouseModel& model, StampGenerator& generator) {
  // The stamps are marked only when canUndo says an undo exists; otherwise undoMouseConfigFile
  // runs without marking and its result is returned.
  if (canUndo(deviceFolder, kind) && !markBeingReplaced(deviceFolder)) return notReplaced();
  auto result = undoMouseConfigFile(deviceFolder, kind);
  if (!result) return result;
  // The kept power and sensor keys go back into the settings file before the reload, so
  // readPageSettings sees them.
  if (kind == UndoKind::Reset) copyResetPageSettings(mousePageSettingsUndoPath(deviceFolder), settingsFile);
  reloadWithFileSteps(deviceFolder, settingsFile, model, generator);
  return result;
}

ExchangeResult resetAndReload(const std::filesystem::path& deviceFolder, const std::filesystem::path& settingsFile,
                              MouseModel& model, StampGenerator& generator) {
  if (!markBeingReplaced(deviceFolder)) return notReplaced();
  auto result = resetMouseConfigFile(deviceFolder);
  // A failed copy is not fatal: the reload then shows the old working file.
  if (result) {
    // The old undo copy is removed first because copyResetPageSettings leaves target keys the
    // source lacks, so the undo file holds only what the settings file has now; a failed remove is
    // ignored through the error code.
    std::error_code error;
    std::filesystem::remove(mousePageSettingsUndoPath(deviceFolder), error);
    copyResetPageSettings(settingsFile, mousePageSettingsUndoPath(deviceFolder));
  }
  // The factory values are written before fill, so readPageSettings reads them; this step runs
  // whatever resetMouseConfigFile returned.
  restoreFactoryPageSettings(settingsFile);
  // Steps come from the Factory set, and the fill result is not used here.
  fill(deviceFolder, settingsFile, model, generator, DpiValueSet::Factory);
  // Unlike the import and undo reload, the steps are stored without checking saveAllowed.
  if (!storeDpiSteps(deviceFolder, model)) debugLog("mouse reset: DPI steps not stored");
  renewStamps(deviceFolder, model.description.stamps, generator, 0, kStampCount - 1);
  return result;
}

}  // namespace qel::mouse
