#pragma once
// The keyboard page's core: the model of the connected keyboard, its added profiles,
// the edits the page makes, and the apply runs that carry them to the keyboard. It
// lives on the page's (UI) thread; only the apply worker runs elsewhere, on a copy.
//
// Messages to the main window: 2068 (wParam = command class, lParam = the current
// profile) after an edit, 2047 (wParam 2) after the configuration changed. The main
// window answers 2068 with startApply(), 2069 with requestSleepTime(), and 2059 with
// wParam msg::progress::kFinished with completeApply() (ids in messaging/messages.h).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "device/device_link.h"
#include "keyboard/added_profiles.h"
#include "keyboard/apply_job.h"
#include "keyboard/apply_worker.h"
#include "keyboard/keyboard_bound_macros.h"
#include "keyboard/keyboard_exchange.h"
#include "keyboard/keyboard_image.h"
#include "keyboard/keyboard_lighting.h"
#include "keyboard/keyboard_macro_keys.h"
#include "keyboard/keyboard_model.h"
#include "keyboard/undo_backup.h"
#include "knowledge/device_stamps.h"
#include "messaging/message_hub.h"

namespace qel::macro {
class MacroStore;
}

namespace qel::keyboard {

struct KeyboardSessionOptions {
  std::filesystem::path deviceFolder;  // "./res/KeyboardDock/<model>"
  std::filesystem::path settingsFile;  // "res/Set.ini"
  // The device link the apply runs use; null: nothing is ever sent.
  device::DeviceLink* link = nullptr;
  MessageHub* hub = nullptr;  // null: no messages, no timers
  WindowId mainWindow = kNoWindow;
  // Read for macro keys and exports, added to by imports; null: keys play no macro.
  macro::MacroStore* macros = nullptr;
  std::optional<std::uint32_t> stampSeed;  // fixed stamps for tests
};

// The outcome of an operation the user is told about.
struct OperationResult {
  bool ok = false;
  std::string messageId;  // language key of the message to show ("ImportErr"), when any
  ConfigProblems problems;
  std::filesystem::path file;  // the file an export wrote
};

class KeyboardSession {
 public:
  explicit KeyboardSession(KeyboardSessionOptions options);
  ~KeyboardSession();
  KeyboardSession(const KeyboardSession&) = delete;
  KeyboardSession& operator=(const KeyboardSession&) = delete;

  // --- Filling the page for a connected keyboard. ---
  // Load sequence, added profiles and the slots' settings, "CurProfile", "SleepTime",
  // new stamps when all four are 0. Asks for a full check (startApply() runs it).
  LoadReport fill();

  const KeyboardModel& model() const { return model_; }
  // A damaged settings file the slots' settings come from could not be kept aside:
  // nothing is written over it and nothing is sent to the keyboard.
  bool writesBlocked() const;
  const AddedProfiles& addedProfiles() const { return profiles_; }
  const std::filesystem::path& deviceFolder() const { return options_.deviceFolder; }
  int sleepMinutes() const { return sleepMinutes_; }
  int powerDownMinutes() const { return powerDownMinutes_; }

  // --- Keys. ---
  // "btn_FnEn0" / "btn_FnEn1": writes "FnEn" and edits that layer from now on.
  bool setEditedLayer(int layer);
  int editedLayer() const { return model_.description.fnEn == 1 ? 1 : 0; }
  // The key popup's choice for a button of the current profile, on the edited layer.
  // A code below 700 also ends a macro binding of that layer.
  bool assignFunction(std::string_view button, int code);
  // Binds a macro (code 700) on the edited layer; the slot is the one the macro has in
  // this profile already, else the lowest free one.
  bool assignMacro(std::string_view button, const std::string& groupId, const std::string& macroId);
  // "ImportMatrix": refuses a file that is not a key matrix giving every key of the
  // device picture a position; otherwise backs up and replaces the key matrix, re-reads
  // it, and makes the next apply write everything.
  OperationResult importMatrix(const std::filesystem::path& chosenFile);

  // --- Lighting of the current profile (its selected mode). ---
  LightingView showLighting();
  void chooseLightingMode(int mode);
  void setLightingColour(int slot, int colour);
  void setLightingSlot(int slot, bool inUse);
  void chooseSingleColourSlot(int slot);
  void setLightingBrightness(int value);
  void setLightingSpeed(int value);
  void setLightingDirection(int optionIndex);
  // Marks the panel as filling itself: its change events then do not apply anything.
  void setPanelFilling(bool filling) { panelFilling_ = filling; }

  // --- Profiles. ---
  std::optional<int> addProfile();
  bool deleteProfile(int index);
  bool renameProfile(int index, const std::string& name);
  // "PopSelProfile": the current slot shows added profile index.
  bool applyProfileToSlot(int index);
  // "DefaultProfile%d": 0 or 1.
  bool switchOnboardProfile(int profile);
  // The slot's added profile takes the slot's settings; at the end of an apply run
  // "CurProfile" is written too. False when the slot shows no existing profile.
  bool saveCurrentSlot(bool endOfApply = false);
  OperationResult exportAll(const std::filesystem::path& file) const;
  OperationResult exportCurrent(const std::filesystem::path& file) const;
  // Reads an import file without changing anything (the page shows what it replaces).
  std::optional<ImportedConfig> readImport(const std::filesystem::path& file, OperationResult& result) const;
  // Takes a file read by readImport: backs up every file it overwrites, adds the macros
  // it carries, and writes the profiles so that a restart shows them.
  OperationResult applyImport(const ImportedConfig& imported, const std::filesystem::path& file);
  OperationResult importFile(const std::filesystem::path& file);
  // The current onboard profile takes its factory settings (backed up like a full reset).
  bool resetCurrent();
  // The factory configuration for both onboard profiles and the added profiles they
  // show, the factory sleep and power-down times, all sent at the next run.
  bool fullReset();
  // Puts back the files the last operation of the kind overwrote and rewrites the keyboard.
  bool canUndo(UndoKind kind) const;
  bool undo(UndoKind kind);

  // --- Apply runs. ---
  // The main window's connection state (1 forces a single write of each command).
  void setConnectionState(int state) { connectionState_ = state; }
  // The next run writes the whole current profile whatever the stamps say.
  void requestFullWrite() { requestFullCheck(true); }
  // The next run compares the stamps (the keyboard may hold something else by now).
  void requestCheck() { requestFullCheck(false); }
  // A check when a bound macro changed since its keys were written (the macro page,
  // an import); true when one was asked for.
  bool requestCheckIfMacrosChanged();
  // The keyboard switched its profile by itself: adopt it at the next full check.
  void requestProfileAdoption();
  void requestFireKeys();
  // The whole configuration changed (set by the main window): three stamps are drawn.
  void requestAllProfilesChange();
  void requestPowerDownTime(int minutes);
  // 2069: the sleep time changed; starts a run.
  bool requestSleepTime(int minutes);
  // 2068: starts a run with what the edits asked for. False while a run is going on
  // (the requests wait for its end) or when there is no device link or nothing to do.
  bool startApply();
  // 2059 / msg::progress::kFinished: takes the run's result, does its file work (stamps,
  // the slot's profile file, "CurProfile"), and starts the next run when requests
  // came in meanwhile. nullopt when no run has ended.
  std::optional<ApplyResult> completeApply();
  // Starts a run and waits for it (tools): the result after completeApply().
  std::optional<ApplyResult> applyAndWait();
  bool applyBusy() const;
  // The program is closing: a run under way stops between two commands.
  void stopApply();
  bool hasPendingApply() const;
  const std::optional<KeyboardImage>& lastImage() const { return image_; }

 private:
  struct PlainEdit {
    int commandClass = kClassKey;
    std::string button;
    bool fnLayer = false;
    bool operator==(const PlainEdit&) const = default;
  };

  void requestPlainEdit(PlainEdit edit);
  void absorbResult(const ApplyResult& result);
  bool saveSlot(int slot, bool endOfApply);
  void requestFullCheck(bool forceFullWrite);
  void postApply(int commandClass);
  void notifyConfigChanged(bool send);
  void lightingChanged();
  void drawAllStamps();
  // Before files of an import or a reset are replaced: every stamp becomes 0 (memory
  // and file) until drawAllStamps. False when the file cannot be written.
  bool markBeingReplaced();
  void setStamp(int profile, std::uint16_t stamp);
  void restoreSleepTime();
  std::vector<std::filesystem::path> configurationFiles(bool withSettings) const;
  void writeWorkingFile();
  ApplyJob makeJob();
  bool bluetooth() const;
  int currentSlot() const;
  macro::MacroLookup macroLookup() const;

  KeyboardSessionOptions options_;
  KeyboardModel model_;
  AddedProfiles profiles_;
  StampGenerator stamps_;
  SingleColourChoice colourChoice_;
  std::optional<KeyboardImage> image_;
  BoundMacroWrite boundWrite_;  // of the run last started
  std::unique_ptr<KeyboardApplyWorker> worker_;

  ApplyFlags pending_;
  std::optional<PlainEdit> pendingEdit_;
  FileLoad workingLoad_ = FileLoad::Read;
  int connectionState_ = 0;
  int sleepMinutes_ = 0;
  int powerDownMinutes_ = 0;
  bool panelFilling_ = false;
  // Profiles (first, last) whose file stamps the run under way has marked.
  std::optional<std::pair<int, int>> markedStamps_;
};

}  // namespace qel::keyboard
