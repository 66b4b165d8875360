/*
 * Keeps one keyboard's loaded model, its added-profile list, the stamp generator and the flags of
 * work waiting for the device. Page actions change the in-memory model and queue either one plain
 * edit or a full check, and each request posts an apply message to the main window. startApply
 * turns what waits into one job through makeJob and hands it to a background worker; absorbResult
 * then takes the run's stamps, reported lighting and image back into the model and saves the
 * current slot. Operations that replace files (matrix import, config import, resets) keep a backup
 * first and mark the stamps so the next check rewrites the device.
 */
#include "keyboard/keyboard_session.h"

#include <algorithm>

#include "keyboard/config_files.h"
#include "keyboard/key_matrix.h"
#include "knowledge/device_feature_keys.h"
#include "macro/macro_store.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/ini_profile.h"
#include "platform/text.h"

namespace qel::keyboard {
namespace {

// Every stamp gets this value after a full reset instead of a drawn one.
constexpr std::uint16_t kResetStamp = 255;

StampGenerator makeGenerator(const std::optional<std::uint32_t>& seed) {
  return seed ? StampGenerator(*seed) : StampGenerator();
}

}  // namespace

// options_ is initialised first and profiles_ and stamps_ read it, so it must stay declared before
// them. Without a link there is no worker, and applyBusy, startApply, completeApply and
// applyAndWait all report nothing done; the reporter uses the hub only when one is given.
KeyboardSession::KeyboardSession(KeyboardSessionOptions options)
    : options_(std::move(options)), profiles_(options_.deviceFolder), stamps_(makeGenerator(options_.stampSeed)) {
  if (options_.link) {
    const ApplyReporter reporter = options_.hub ? ApplyReporter(*options_.hub, options_.mainWindow) : ApplyReporter();
    worker_ = std::make_unique<KeyboardApplyWorker>(*options_.link, reporter);
  }
}

KeyboardSession::~KeyboardSession() = default;

bool KeyboardSession::bluetooth() const {
  return options_.link && options_.link->linkState().bluetoothMode.load() != 0;
}

// Only profiles 0 and 1 are onboard slots; a current profile of 2 or 3 gives -1, which makes
// saveSlot and applyProfileToSlot refuse.
int KeyboardSession::currentSlot() const {
  return model_.currentProfile >= 0 && model_.currentProfile < kOnboardSlots ? model_.currentProfile : -1;
}

// --- Filling. ---

macro::MacroLookup KeyboardSession::macroLookup() const {
  return options_.macros ? macro::lookupIn(*options_.macros) : macro::MacroLookup{};
}

// True when the working file or either slot's added profile was loaded in a state mayWrite
// rejects; startApply then sends nothing.
bool KeyboardSession::writesBlocked() const {
  if (!mayWrite(workingLoad_)) return true;
  for (int slot = 0; slot < kOnboardSlots; ++slot) {
    if (const auto index = profiles_.slotProfile(slot); index && !mayWrite(profiles_.list()[*index].loaded))
      return true;
  }
  return false;
}

// The model loads first because the profile limits are drawn from it; a slot with an added profile
// then takes that profile's settings, and a slot without one keeps what the working file held.
// Image and colour choice are cleared so the next run starts from the reloaded model.
LoadReport KeyboardSession::fill() {
  LoadReport report;
  model_ = loadKeyboardModel(options_.deviceFolder, &report, macroLookup());
  workingLoad_ = report.workingLoad;
  profiles_.load(forProfile(model_.factory[0], 0), profileLimits(model_, macroLookup()));
  for (int slot = 0; slot < kOnboardSlots; ++slot) {
    if (const auto index = profiles_.slotProfile(slot)) {
      model_.working[slot] = forProfile(profiles_.list()[*index].settings, slot);
    } else {
      debugLog("keyboard: ApplyProfile" + std::to_string(slot) +
               " names no added profile; the slot keeps the settings of the configuration file");
    }
  }
  // An out-of-range "CurProfile" is brought into range by validProfile.
  const int current = ini::readInt(deviceFeaturePath(options_.deviceFolder), "AddProfile", "CurProfile", 0);
  model_.currentProfile = validProfile(current);
  sleepMinutes_ = ini::readNumber(options_.settingsFile, "Set", "SleepTime");
  powerDownMinutes_ = ini::readNumber(options_.settingsFile, "Set", "PDTime");
  ensureStamps(options_.deviceFolder, model_.description.stamps, stamps_);
  image_.reset();
  colourChoice_ = {};
  requestFullCheck(false);
  return report;
}

// --- Keys. ---

bool KeyboardSession::setEditedLayer(int layer) {
  if (layer != 0 && layer != 1) return false;
  model_.description.fnEn = layer;
  return writeFnEn(options_.deviceFolder, layer);
}

// Writes to the layer being edited. A plain code clears that layer's macro binding, while a code
// at or above kFirstUserMacroCode keeps the existing binding; scroll-wheel buttons queue their
// edit under the scroll class.
bool KeyboardSession::assignFunction(std::string_view button, int code) {
  KeyRecord* record = findKey(model_, button);
  if (!record) {
    debugLog("keyboard: profile " + std::to_string(model_.currentProfile) + " has no button " + std::string(button));
    return false;
  }
  const bool fn = editedLayer() == 1;
  (fn ? record->fnCode : record->normalCode) = code;
  if (code < static_cast<int>(kFirstUserMacroCode)) (fn ? record->fnMacro : record->normalMacro) = {};
  requestPlainEdit({isScrollControl(button) ? kClassScroll : kClassKey, std::string(button), fn});
  return true;
}

// Refused when the button is unknown or both macro ids are empty. The slot is chosen against every
// other binding in the current profile, both layers, so two macros do not share a device slot.
bool KeyboardSession::assignMacro(std::string_view button, const std::string& groupId, const std::string& macroId) {
  KeyRecord* record = findKey(model_, button);
  if (!record || (groupId.empty() && macroId.empty())) return false;
  const bool fn = editedLayer() == 1;
  std::vector<macro::MacroSlotUse> others;
  for (const auto& [name, other] : model_.current().keys) {
    for (const auto& [code, macro, layerFn] :
         {std::tuple{other.normalCode, &other.normalMacro, false}, std::tuple{other.fnCode, &other.fnMacro, true}}) {
      if (code < static_cast<int>(kFirstUserMacroCode) || macro->empty()) continue;
      // Without this skip the binding's own old slot would count as taken and a rebind could fail
      // on a full profile.
      if (&other == record && layerFn == fn) continue;  // the binding being replaced
      // A deleted macro gives its slot back, though its keys still name it until rewritten.
      if (options_.macros && !options_.macros->macro(macro->groupId, macro->macroId)) continue;
      others.push_back({macro->groupId, macro->macroId, macro->memoryId});
    }
  }
  const auto slot = macro::assignMacroSlot(others, groupId, macroId);
  if (!slot) {
    debugLog("keyboard: every macro slot of profile " + std::to_string(model_.currentProfile) + " is taken");
    return false;
  }
  (fn ? record->fnCode : record->normalCode) = static_cast<int>(kFirstUserMacroCode);
  (fn ? record->fnMacro : record->normalMacro) = {groupId, macroId, *slot};
  requestPlainEdit({isScrollControl(button) ? kClassScroll : kClassKey, std::string(button), fn});
  return true;
}

// Nothing is backed up or changed until the chosen file passes the check against the key codes of
// profile 0; then both matrix files are backed up, the matrix is re-read and every working
// profile's key positions are worked out again.
OperationResult KeyboardSession::importMatrix(const std::filesystem::path& chosenFile) {
  OperationResult result;
  result.problems = checkKeyMatrixFile(chosenFile, pictureKeyCodes(options_.deviceFolder, model_.working[0]));
  if (!result.problems.empty()) {
    for (const auto& problem : result.problems) debugLog("matrix import " + chosenFile.string() + ": " + problem);
    result.messageId = std::string(kImportErrorMessage);
    return result;
  }
  const std::filesystem::path overwritten[] = {configFile(options_.deviceFolder, kMatrixFile),
                                               configFile(options_.deviceFolder, kMatrixBackupFile)};
  if (!keepBackup(options_.deviceFolder, UndoKind::Matrix, overwritten) ||
      !importKeyMatrixFile(options_.deviceFolder, chosenFile)) {
    result.messageId = std::string(kImportErrorMessage);
    return result;
  }
  model_.matrix = readKeyMatrix(options_.deviceFolder);
  resolvePositions(model_.matrix, model_.working);
  // In memory only: the next check finds the stamps different and writes everything.
  model_.description.stamps[validProfile(model_.currentProfile)] = 0;
  // A run under way was built from the old matrix, so the next job must write everything.
  if (applyBusy()) pending_.forceFullWrite = true;
  // The status timer is stopped only on a wired link; the same holds in switchOnboardProfile and
  // startApply.
  if (!bluetooth() && options_.hub) options_.hub->stopTimer(options_.mainWindow, timer::kKeyboardStatus);
  requestFullCheck(false);
  startApply();
  result.ok = true;
  return result;
}

// --- Lighting. ---

LightingView KeyboardSession::showLighting() {
  return keyboard::showLighting(model_.current().lighting, model_.description.lightingModes, colourChoice_);
}

// While panelFilling_ is set the setters below still change the model but queue no edit; every
// other lighting change queues the same edit, so repeats merge in requestPlainEdit.
void KeyboardSession::lightingChanged() {
  if (!panelFilling_) requestPlainEdit({kClassLighting, {}, false});
}

void KeyboardSession::chooseLightingMode(int mode) {
  chooseMode(model_.current().lighting, mode);
  lightingChanged();
}

void KeyboardSession::setLightingColour(int slot, int colour) {
  setSlotColour(model_.current().lighting, slot, colour);
  lightingChanged();
}

void KeyboardSession::setLightingSlot(int slot, bool inUse) {
  setSlotFlag(model_.current().lighting, slot, inUse);
  lightingChanged();
}

void KeyboardSession::chooseSingleColourSlot(int slot) {
  keyboard::chooseSingleColourSlot(model_.current().lighting, model_.description.lightingModes, colourChoice_, slot);
  lightingChanged();
}

void KeyboardSession::setLightingBrightness(int value) {
  setBrightness(model_.current().lighting, value);
  lightingChanged();
}

void KeyboardSession::setLightingSpeed(int value) {
  setSpeed(model_.current().lighting, value);
  lightingChanged();
}

void KeyboardSession::setLightingDirection(int optionIndex) {
  setDirection(model_.current().lighting, optionIndex);
  lightingChanged();
}

// --- Profiles. ---

std::optional<int> KeyboardSession::addProfile() {
  // A new profile starts from the factory settings of the current profile, or of the profile
  // validProfile maps it to.
  const int p = validProfile(model_.currentProfile);
  return profiles_.add(model_.factory[p], p);
}

bool KeyboardSession::deleteProfile(int index) { return profiles_.remove(index); }

bool KeyboardSession::renameProfile(int index, const std::string& name) { return profiles_.rename(index, name); }

// The slot's edited settings are saved to its old added profile before the slot is given the new
// one, so they are not lost. The full check is forced because the stamps say nothing about the
// newly applied settings.
bool KeyboardSession::applyProfileToSlot(int index) {
  const int slot = currentSlot();
  const AddedProfile* profile = profiles_.find(index);
  if (slot < 0 || !profile) return false;
  saveCurrentSlot();
  if (!profiles_.applyToSlot(slot, index)) return false;
  model_.working[slot] = forProfile(profiles_.list()[index].settings, slot);
  notifyConfigChanged(false);
  requestFullCheck(true);
  return true;
}

bool KeyboardSession::switchOnboardProfile(int profile) {
  if (profile < 0 || profile >= kOnboardSlots) return false;
  // Saving first keeps the outgoing profile's edits in its added profile before the current
  // profile changes.
  saveCurrentSlot();
  model_.currentProfile = profile;
  writeCurProfile(options_.deviceFolder, profile);
  if (!bluetooth() && options_.hub) options_.hub->stopTimer(options_.mainWindow, timer::kKeyboardStatus);
  requestFullCheck(false);
  return true;
}

// A slot that shows no added profile saves nothing and returns false, but with endOfApply
// "CurProfile" is still written.
bool KeyboardSession::saveSlot(int slot, bool endOfApply) {
  if (slot < 0 || slot >= kOnboardSlots) return false;
  bool saved = false;
  if (const auto index = profiles_.slotProfile(slot)) {
    saved = profiles_.save(*index, model_.working[slot], slot);
  } else {
    debugLog("keyboard: onboard profile " + std::to_string(slot) + " shows no added profile; nothing saved");
  }
  if (endOfApply) writeCurProfile(options_.deviceFolder, slot);
  return saved;
}

bool KeyboardSession::saveCurrentSlot(bool endOfApply) { return saveSlot(currentSlot(), endOfApply); }

OperationResult KeyboardSession::exportAll(const std::filesystem::path& file) const {
  // The result carries the path exchangeFileName gives, which may differ from the chosen one.
  const auto written = exchangeFileName(file);
  return {writeConfigDocument(written, exportAllDocument(model_, options_.macros)), {}, {}, written};
}

OperationResult KeyboardSession::exportCurrent(const std::filesystem::path& file) const {
  const auto written = exchangeFileName(file);
  return {writeConfigDocument(written, exportCurrentDocument(model_, options_.macros)), {}, {}, written};
}

std::optional<ImportedConfig> KeyboardSession::readImport(const std::filesystem::path& file,
                                                          OperationResult& result) const {
  // On failure the problems stay in the result for the caller and are also logged.
  auto imported = readImportFile(file, model_, options_.macros, result.problems);
  if (!imported) {
    for (const auto& problem : result.problems) debugLog("keyboard import " + file.string() + ": " + problem);
    result.messageId = std::string(kImportErrorMessage);
  }
  return imported;
}

// The set that imports and resets back up: the working file, the device feature file, each slot's
// added profile file and, on request, the settings file.
std::vector<std::filesystem::path> KeyboardSession::configurationFiles(bool withSettings) const {
  std::vector<std::filesystem::path> files = {configFile(options_.deviceFolder, kWorkingConfigFile),
                                              deviceFeaturePath(options_.deviceFolder)};
  for (int slot = 0; slot < kOnboardSlots; ++slot) {
    if (const auto index = profiles_.slotProfile(slot))
      files.push_back(addedProfileFile(options_.deviceFolder, *index));
  }
  if (withSettings) files.push_back(options_.settingsFile);
  return files;
}

// Backup, then stamp marking, then macros, then profile files: once the stamps are zeroed, any
// later failure leaves the device to be fully rewritten on the next check. Fresh stamps are drawn
// only after every file is written.
OperationResult KeyboardSession::applyImport(const ImportedConfig& imported, const std::filesystem::path& file) {
  OperationResult result;
  auto files = configurationFiles(false);
  if (!imported.macrosToAdd.empty() && options_.macros) files.push_back(options_.macros->macroFile());
  if (!keepBackup(options_.deviceFolder, UndoKind::Import, files)) {
    result.messageId = std::string(kImportErrorMessage);
    result.problems.push_back("the files it would replace cannot be backed up");
    return result;
  }
  if (!markBeingReplaced()) {
    result.messageId = std::string(kImportErrorMessage);
    result.problems.push_back("the stamps cannot be marked as being replaced");
    return result;
  }
  auto profiles = imported.profiles;
  if (!imported.macrosToAdd.empty()) {
    // The group is named after the file ("name" of "name.KB.Config").
    std::string name = file.filename().string();
    // "Gaming.KB.Config" gives "Gaming"; a name with no dot is kept whole, and one starting with a
    // dot gives "", which becomes "Import".
    name = name.substr(0, name.find('.'));
    if (!options_.macros || !addCarriedMacros(profiles, imported.macrosToAdd, imported.carried, *options_.macros,
                                              toUtf16(name.empty() ? std::string("Import") : name))) {
      result.messageId = std::string(kImportErrorMessage);
      result.problems.push_back("the macros it carries cannot be added");
      return result;
    }
  }
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    // Imported profile i goes to onboard slot onboardProfiles[i].
    const int slot = imported.onboardProfiles[i];
    model_.working[slot] = forProfile(profiles[i], slot);
    // A slot without an added profile is not saved here; writeWorkingFile below is where its
    // settings are kept.
    if (profiles_.slotProfile(slot) && !saveSlot(slot, false)) {
      // Stopped half-way: the page shows what the files now hold, and their stamps
      // (still marked) make the next check write it all.
      debugLog("keyboard import: profile " + std::to_string(slot) + " not saved; the import stops here");
      fill();
      result.messageId = std::string(kImportErrorMessage);
      result.problems.push_back("a profile file cannot be written");
      return result;
    }
  }
  writeWorkingFile();
  notifyConfigChanged(false);
  drawAllStamps();
  requestFullCheck(false);
  result.ok = true;
  return result;
}

void KeyboardSession::writeWorkingFile() {
  // A slot that shows no added profile keeps its settings only in the working file.
  writeConfigDocument(configFile(options_.deviceFolder, kWorkingConfigFile),
                      allProfilesDocument(model_.working, model_.version, model_.currentProfile));
}

OperationResult KeyboardSession::importFile(const std::filesystem::path& file) {
  OperationResult result;
  const auto imported = readImport(file, result);
  if (!imported) return result;
  return applyImport(*imported, file);
}

// The "Reset" values become the "Set" values; a failed write is only logged, and the in-memory
// times still change.
void KeyboardSession::restoreSleepTime() {
  sleepMinutes_ = ini::readNumber(options_.settingsFile, "Reset", "SleepTime");
  powerDownMinutes_ = ini::readNumber(options_.settingsFile, "Reset", "PDTime");
  if (!ini::writeInt(options_.settingsFile, "Set", "SleepTime", sleepMinutes_) ||
      !ini::writeInt(options_.settingsFile, "Set", "PDTime", powerDownMinutes_)) {
    debugLog("keyboard reset: cannot write SleepTime and PDTime to " + options_.settingsFile.string());
  }
  // The keyboard keeps its own times until they are sent.
  pending_.sleepTime = true;
  pending_.powerDownTime = true;
}

// Returns false only when the backup or the stamp marking fails; after that each step runs even if
// a save fails. Only the current profile returns to factory settings; the sleep and power-down
// times are restored too.
bool KeyboardSession::resetCurrent() {
  if (!keepBackup(options_.deviceFolder, UndoKind::Reset, configurationFiles(true))) return false;
  if (!markBeingReplaced()) return false;
  const int p = validProfile(model_.currentProfile);
  model_.working[p] = model_.factory[p];
  saveCurrentSlot();
  writeWorkingFile();
  notifyConfigChanged(true);
  drawAllStamps();
  restoreSleepTime();
  requestFullCheck(false);
  return true;
}

bool KeyboardSession::fullReset() {
  const auto factory = configFile(options_.deviceFolder, kFactoryConfigFile);
  const auto working = configFile(options_.deviceFolder, kWorkingConfigFile);
  if (!keepBackup(options_.deviceFolder, UndoKind::Reset, configurationFiles(true))) return false;
  if (!markBeingReplaced()) return false;
  std::string error;
  if (!copyFileAtomically(factory, working, &error)) {
    debugLog("keyboard full reset: cannot copy " + factory.string() + " over " + working.string() + ": " + error);
    return false;
  }
  const int current = model_.currentProfile;
  // Loaded without a report, so workingLoad_ keeps the value of the last fill.
  model_ = loadKeyboardModel(options_.deviceFolder);
  model_.currentProfile = validProfile(current);
  // The slots' added profiles take the factory settings too: the next start reads the
  // slots from them and would otherwise bring the old settings back.
  for (int slot = 0; slot < kOnboardSlots; ++slot) saveSlot(slot, false);
  image_.reset();
  colourChoice_ = {};
  notifyConfigChanged(true);
  for (int p = 0; p < kStampCount; ++p) setStamp(p, kResetStamp);
  // A run under way carries the pre-reset settings and stamps.
  if (applyBusy()) pending_.forceFullWrite = true;
  restoreSleepTime();
  // The check goes first: a run that sent only the times would put a fresh stamp over
  // the reset mark, and the check would then find nothing to write.
  requestFullCheck(false);
  return true;
}

bool KeyboardSession::canUndo(UndoKind kind) const { return hasBackup(options_.deviceFolder, kind); }

// Refused while a run is under way. After an import undo the macro store is reloaded because the
// restored files may drop macros the import added; a reset undo also queues both times, which the
// reset had changed.
bool KeyboardSession::undo(UndoKind kind) {
  if (applyBusy()) {
    debugLog("keyboard: undo waits until the run under way has ended");
    return false;
  }
  if (!restoreBackup(options_.deviceFolder, kind)) return false;
  if (kind == UndoKind::Import && options_.macros) options_.macros->Load();
  fill();
  notifyConfigChanged(false);
  requestFullCheck(true);
  if (kind == UndoKind::Reset) {
    pending_.sleepTime = true;
    pending_.powerDownTime = true;
  }
  return true;
}

// --- Apply runs. ---

void KeyboardSession::setStamp(int profile, std::uint16_t stamp) {
  model_.description.stamps[profile] = stamp;
  writeStamp(options_.deviceFolder, profile, stamp);
}

// The in-memory stamps are zeroed before the files are marked, so they are zero even when marking
// fails and nothing is replaced.
bool KeyboardSession::markBeingReplaced() {
  model_.description.stamps.fill(0);
  if (invalidateStamps(options_.deviceFolder, 0, kStampCount - 1)) return true;
  debugLog("keyboard: the stamps in " + options_.deviceFolder.string() + " cannot be marked; nothing is replaced");
  return false;
}

void KeyboardSession::drawAllStamps() {
  for (int p = 0; p < kStampCount; ++p) setStamp(p, stamps_.next());
  // A run going on now would put its own stamp over one of these.
  if (applyBusy()) pending_.forceFullWrite = true;
}

// Resets pass true and use send; other changes use post.
void KeyboardSession::notifyConfigChanged(bool send) {
  if (!options_.hub) return;
  WindowMessage message{msg::kMacroUpdate, msg::macro_update::kFromKeyboard, 0, {}};
  if (send) {
    options_.hub->send(options_.mainWindow, std::move(message));
  } else {
    options_.hub->post(options_.mainWindow, std::move(message));
  }
}

void KeyboardSession::postApply(int commandClass) {
  if (options_.hub) {
    options_.hub->post(options_.mainWindow, {msg::kKeyboardApply, commandClass, model_.currentProfile, {}});
  }
}

// Only one plain edit can wait. Editing key A twice on the normal layer keeps one edit, but
// editing A and then B differs, so both become a forced full write. Every call posts an apply
// message, even when merged.
void KeyboardSession::requestPlainEdit(PlainEdit edit) {
  if (pending_.fullCheck || (pendingEdit_ && *pendingEdit_ != edit)) {
    // Two different settings wait, or a check waits: one full write carries them all.
    pending_.fullCheck = true;
    pending_.forceFullWrite = true;
    pendingEdit_.reset();
  } else {
    pendingEdit_ = edit;
  }
  postApply(edit.commandClass);
}

void KeyboardSession::requestFullCheck(bool forceFullWrite) {
  pending_.fullCheck = true;
  // The waiting plain edit is dropped here, so the full write forced in its place carries it.
  pending_.forceFullWrite = pending_.forceFullWrite || forceFullWrite || pendingEdit_.has_value();
  pendingEdit_.reset();
  postApply(kClassKey);
}

// A probe job holding only the working profiles and a snapshot of their macros is compared with
// the bound macros recorded in the device folder. A check is requested, and true returned, only
// when they differ; without a macro store it returns false.
bool KeyboardSession::requestCheckIfMacrosChanged() {
  if (!options_.macros) return false;
  ApplyJob probe;
  probe.flags.fullCheck = true;
  probe.model.currentProfile = model_.currentProfile;
  probe.model.working = model_.working;
  probe.macros = snapshotMacros(model_.working, *options_.macros);
  if (boundMacrosInStep(options_.deviceFolder, boundMacroWriteOf(probe))) return false;
  requestFullCheck(false);
  return true;
}

void KeyboardSession::requestProfileAdoption() {
  pending_.profileSwitch = true;
  requestFullCheck(false);
}

void KeyboardSession::requestFireKeys() {
  pending_.fireKey = true;
  postApply(kClassKey);
}

void KeyboardSession::requestAllProfilesChange() {
  pending_.allProfilesChange = true;
  requestFullCheck(false);
}

void KeyboardSession::requestPowerDownTime(int minutes) {
  powerDownMinutes_ = minutes;
  pending_.powerDownTime = true;
  postApply(kClassKey);
}

// Unlike the other time and fire-key requests, this one starts a run at once; it returns whether a
// run started.
bool KeyboardSession::requestSleepTime(int minutes) {
  sleepMinutes_ = minutes;
  pending_.sleepTime = true;
  return startApply();
}

bool KeyboardSession::applyBusy() const { return worker_ && worker_->busy(); }

void KeyboardSession::stopApply() {
  if (worker_) worker_->requestStop();
}

bool KeyboardSession::hasPendingApply() const { return pending_.any() || pendingEdit_.has_value(); }

// One kind of work per run, in this order: full check, sleep time, power-down time, fire keys,
// plain edit; the rest stays pending for later runs. allProfilesChange is taken on every run, and
// silent is copied but left set.
ApplyJob KeyboardSession::makeJob() {
  ApplyJob job;
  job.flags.allProfilesChange = std::exchange(pending_.allProfilesChange, false);
  job.flags.silent = pending_.silent;
  if (pending_.fullCheck) {
    // Sleep time, "PDTime" and fire keys are not part of a full write; they wait for
    // the next run.
    job.flags.fullCheck = std::exchange(pending_.fullCheck, false);
    job.flags.forceFullWrite = std::exchange(pending_.forceFullWrite, false);
    job.flags.profileSwitch = std::exchange(pending_.profileSwitch, false);
  } else if (pending_.sleepTime) {
    job.flags.sleepTime = std::exchange(pending_.sleepTime, false);
  } else if (pending_.powerDownTime) {
    job.flags.powerDownTime = std::exchange(pending_.powerDownTime, false);
  } else if (pending_.fireKey) {
    job.flags.fireKey = std::exchange(pending_.fireKey, false);
  } else if (pendingEdit_) {
    job.commandClass = pendingEdit_->commandClass;
    job.editedButton = pendingEdit_->button;
    job.fnLayer = pendingEdit_->fnLayer;
    pendingEdit_.reset();
  }
  job.model = model_;
  job.colourChoice = colourChoice_;
  job.previousImage = image_;
  if (options_.macros) job.macros = snapshotMacros(model_.working, *options_.macros);
  // A macro may have changed behind the stamps (macro page, import, qelctl).
  boundWrite_ = boundMacroWriteOf(job);
  if (job.flags.fullCheck && !boundMacrosInStep(options_.deviceFolder, boundWrite_)) job.flags.forceFullWrite = true;
  job.connectionState = connectionState_;
  job.sleepMinutes = sleepMinutes_;
  job.powerDownMinutes = powerDownMinutes_;
  // One fresh stamp per entry, drawn whether or not the run uses them.
  for (auto& stamp : job.freshStamps) stamp = stamps_.next();
  if (job.flags.fullCheck) {
    // A check may turn into a full write: until its result is taken, the file names no
    // configuration for the profiles it may write, so a run cut off anywhere is redone.
    // The job's copy keeps the real stamps for the comparison.
    const bool anyProfile = job.flags.allProfilesChange || job.flags.profileSwitch;
    // With current profile 1 and no profile switch or all-profiles change, only profile 1 is
    // marked and markedStamps_ becomes {1, 1}; otherwise the range starts at 0.
    const int first = anyProfile ? 0 : validProfile(model_.currentProfile);
    const int last = anyProfile ? kOnboardSlots : first;
    if (!invalidateStamps(options_.deviceFolder, first, last)) debugLog("keyboard apply: stamps not marked");
    markedStamps_ = {first, last};
  }
  return job;
}

// An unclaimed result is absorbed before makeJob copies the model, so its stamps and adopted
// profile are in the new job. Returns false when there is no idle worker, writes are blocked, or
// nothing waits.
bool KeyboardSession::startApply() {
  if (!worker_ || worker_->busy()) return false;
  if (writesBlocked()) {
    debugLog("keyboard: a damaged settings file could not be kept aside; nothing is sent to the keyboard");
    return false;
  }
  // A run that ended before its end message arrived is taken in first.
  if (auto finished = worker_->takeResult()) absorbResult(*finished);
  if (!hasPendingApply()) return false;
  if (!bluetooth() && options_.hub) options_.hub->stopTimer(options_.mainWindow, timer::kKeyboardStatus);
  worker_->start(makeJob());
  return true;
}

// Runs on the caller's thread once a result is taken. The in-memory stamps were not touched when
// makeJob marked the files, so a profile the run did not renew gets its old stamp written back.
// The current slot is saved with endOfApply, which also writes "CurProfile".
void KeyboardSession::absorbResult(const ApplyResult& result) {
  if (result.adoptProfile) model_.currentProfile = validProfile(result.profile);
  for (const auto& [profile, stamp] : result.newStamps) setStamp(profile, stamp);
  // Profiles a check marked but did not write keep the stamps they had.
  if (markedStamps_) {
    for (int p = markedStamps_->first; p <= markedStamps_->second; ++p) {
      const bool renewed = std::any_of(result.newStamps.begin(), result.newStamps.end(),
                                       [p](const auto& entry) { return entry.first == p; });
      if (!renewed) writeStamp(options_.deviceFolder, p, model_.description.stamps[p]);
    }
    markedStamps_.reset();
  }
  if (result.lighting) {
    // Lighting the device reported goes into the profile the result names, which may differ from
    // the current one.
    takeReportedLighting(model_.working[validProfile(result.profile)].lighting, model_.description.lightingModes,
                         colourChoice_, result.lighting->modeCode, result.lighting->colourMask);
  }
  image_ = result.image;
  saveCurrentSlot(true);
  recordBoundMacroWrite(options_.deviceFolder, boundWrite_, result);
  // Listeners hear about a change only when recording the bindings reports one.
  if (options_.macros && recordKeyboardBindings(*options_.macros, options_.deviceFolder, model_.currentProfile,
                                                model_.current(), result)) {
    notifyConfigChanged(false);
  }
}

std::optional<ApplyResult> KeyboardSession::completeApply() {
  if (!worker_) return std::nullopt;
  auto result = worker_->takeResult();
  if (!result) return std::nullopt;
  absorbResult(*result);
  // Work queued while the run went on starts at once.
  if (hasPendingApply()) startApply();
  return result;
}

// Blocks until nothing waits: each loop starts one job and waits for it, and the loop ends early
// when the worker gives no result. Returns the last result absorbed, or nullopt when no run
// happened.
std::optional<ApplyResult> KeyboardSession::applyAndWait() {
  if (!worker_) return std::nullopt;
  // A run already started (or ended but not taken yet) comes first.
  std::optional<ApplyResult> last = worker_->wait();
  if (last) absorbResult(*last);
  while (startApply()) {
    auto result = worker_->wait();
    if (!result) break;
    absorbResult(*result);
    last = std::move(result);
  }
  return last;
}

}  // namespace qel::keyboard
