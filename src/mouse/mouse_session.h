#pragma once
// The mouse page's core: its model, flags and device image, the apply worker, and
// the page's file operations. The page window (and the command-line tool) bind to
// this; everything here runs on the page's thread except the worker's run.
//
// Messages: the main window passes 2051 to handleApplyMessage and 2060-2066 to
// handleSettingsMessage; when the worker's msg::progress::kFinished (2059) arrives, the page
// calls takeFinished and refreshes its controls from the model (profile, lighting
// mode control, DPI level, report rate, button names).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "device/device_link.h"
#include "knowledge/device_stamps.h"
#include "messaging/message_hub.h"
#include "mouse/mouse_apply.h"
#include "mouse/mouse_apply_worker.h"
#include "mouse/mouse_bound_macros.h"
#include "mouse/mouse_exchange.h"
#include "mouse/mouse_macros.h"
#include "mouse/mouse_page_fill.h"

namespace qel::mouse {

struct MouseSessionOptions {
  std::filesystem::path deviceFolder;
  std::filesystem::path settingsFile;
  std::string modelName;      // UTF-8; names exchange files
  MessageHub* hub = nullptr;  // not owned; null sends no messages
  WindowId mainWindow = kNoWindow;
  MacroLookup macroLookup;                  // the macro store's; empty = no user macros
  macro::MacroStore* macroStore = nullptr;  // takes the buttons' bindings; null: not recorded
  MacroImageBuilder imageBuilder;           // empty = the macro module's image
  // Draws the stamps of the runs; empty = a generator seeded from the system. The
  // page's file operations draw from the session's own generator.
  std::function<std::uint16_t()> drawStamp;
};

class MouseSession {
 public:
  // The link must outlive the session.
  MouseSession(device::DeviceLink& link, MouseSessionOptions options);

  MouseModel& model() { return model_; }
  const MouseModel& model() const { return model_; }
  MouseApplyFlags& flags() { return flags_; }
  const MouseApplyFlags& flags() const { return flags_; }
  // The page button the next kind-4 request sends.
  void setCurrentKey(int buttonIndex) { currentKey_ = buttonIndex; }
  // The third byte of the status answer (the status poll stores it).
  void setConnectionByte(int value) { connectionByte_ = value; }
  int currentProfile() const { return model_.main.currentProfile; }
  bool running() const { return worker_.running(); }
  const MouseSessionOptions& options() const { return options_; }

  // Fills the model from the device folder (see fillMouseModel).
  MouseFillResult fill();

  // Starts a run for the request, or, while one runs, keeps it for right after that
  // run (requests kept meanwhile merge; the latest model wins): stops the status
  // timer (outside Bluetooth mode), copies the model, image and bound macros into the
  // job and consumes the flags. Always true.
  bool requestApply(int kind, int profile, bool full);
  bool handleApplyMessage(const WindowMessage& message);
  // 2060-2066: stores the setting, marks its flag and requests the write; false
  // when the message is not one of them or the request was dropped.
  bool handleSettingsMessage(const WindowMessage& message);

  // The worker's msg::progress::kFinished message: takes the result into the model and the
  // image; nullopt for any other message.
  std::optional<MouseApplyResult> takeFinished(const WindowMessage& message);
  // The program is closing: a full write under way stops between two steps (its
  // stamps stay marked, so the next check writes it again). Does not wait.
  void stopApply() { worker_.requestStop(); }
  // Waits for the running write (tools), takes its result in the same way.
  std::optional<MouseApplyResult> waitForApply();

  ExchangeResult exportTo(const std::filesystem::path& target) const;
  // Checks an import against the current model (macros through the macro lookup)
  // without writing anything: the page asks the user with the plan's sections.
  ImportPlan planImport(const std::filesystem::path& source) const;
  // Import, reset and undo reload the model, draw four stamps and start a forced
  // full write (when none runs).
  ExchangeResult importPlanned(const ImportPlan& plan);
  ExchangeResult importFrom(const std::filesystem::path& source);
  ExchangeResult reset();
  ExchangeResult undo(UndoKind kind);
  bool canUndo(UndoKind kind) const;

 private:
  void takeResult(const MouseApplyResult& result);
  bool startForcedFull();
  MacroExists macroExists() const;

  device::DeviceLink& link_;
  MouseSessionOptions options_;
  MouseModel model_;
  // False while the working file is damaged and no copy of it could be kept.
  bool saveAllowed_ = true;
  MouseApplyFlags flags_;
  int currentKey_ = 0;
  int connectionByte_ = 0;
  MouseDeviceImage image_;
  BoundMacroWrite boundWrite_;  // of the run last started
  StampGenerator generator_;
  MouseApplyWorker worker_;
};

}  // namespace qel::mouse
