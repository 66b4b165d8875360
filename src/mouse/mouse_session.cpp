#include "mouse/mouse_session.h"

#include <memory>

#include "messaging/messages.h"
#include "mouse/mouse_page_edits.h"
#include "platform/debug_log.h"

namespace qel::mouse {

MouseSession::MouseSession(device::DeviceLink& link, MouseSessionOptions options)
    : link_(link), options_(std::move(options)), worker_(link) {}

MouseFillResult MouseSession::fill() {
  auto result = fillMouseModel(options_.deviceFolder, options_.settingsFile, model_, generator_);
  saveAllowed_ = result.config.saveAllowed;
  return result;
}

bool MouseSession::requestApply(int kind, int profile, bool full) {
  if (options_.hub && !link_.linkState().bluetoothMode.load()) {
    options_.hub->stopTimer(options_.mainWindow, timer::kMouseStatus);
  }
  MouseApplyJob job;
  job.request = {kind, profile, full, currentKey_, flags_};
  job.model = model_;
  job.image = image_;
  job.macros = collectBoundMacros(model_, options_.macroLookup);
  job.imageBuilder = options_.imageBuilder;
  job.deviceFolder = options_.deviceFolder;
  job.settingsFile = options_.settingsFile;
  job.saveWorkingFile = saveAllowed_;
  job.drawStamp = options_.drawStamp;
  job.hub = options_.hub;
  job.mainWindow = options_.mainWindow;
  job.connectionByte = connectionByte_;
  // A macro may have changed behind the stamps (macro page, import, qelctl).
  const int target = job.request.profile >= 0 && job.request.profile < kProfileCount ? job.request.profile
                                                                                     : model_.main.currentProfile;
  boundWrite_ = {target, boundMacrosOf(model_, target, job.macros), job.request};
  if (full && !macro::boundMacrosInStep(macro::boundMacroFile(options_.deviceFolder), target, boundWrite_.state)) {
    debugLog("mouse: macro buttons of profile " + std::to_string(target) + " changed since written");
    job.request.flags.force = true;
  }
  // While a write runs, the request waits for its end (merged with any other waiting).
  worker_.start(std::move(job));
  // The run has taken these; the full flag and the fire flag come anew with each request.
  flags_.force = flags_.allProfiles = flags_.profileChangePending = false;
  flags_.followMouse = flags_.suppressProgress = flags_.fireChanged = false;
  // A single write consumes the settings flags (a full one sends all settings and leaves them).
  if (!full) {
    flags_.sleepTimeChanged = flags_.powerDownTimeChanged = false;
    flags_.lineRippleChanged = flags_.liftOffChanged = false;
  }
  return true;
}

bool MouseSession::handleApplyMessage(const WindowMessage& message) {
  if (message.id != msg::kMouseApply) return false;
  const auto fields = applyMessageFields(message);
  return requestApply(fields.kind, fields.profile, fields.full);
}

bool MouseSession::handleSettingsMessage(const WindowMessage& message) {
  const int kind = settingsChange(message, model_.pageSettings, flags_);
  if (kind < 0) return false;
  return requestApply(kind, model_.main.currentProfile, false);
}

void MouseSession::takeResult(const MouseApplyResult& result) {
  applyResultToModel(result, model_);
  image_ = result.image;
  // boundWrite_ belongs to the request started last: while a kept request still runs,
  // that run records what it wrote when it ends.
  if (worker_.running()) return;
  recordBoundMacroWrite(options_.deviceFolder, boundWrite_, result);
  if (options_.macroStore &&
      recordMouseBindings(*options_.macroStore, options_.deviceFolder, model_, boundWrite_, result) && options_.hub) {
    options_.hub->post(options_.mainWindow, WindowMessage{msg::kMacroUpdate, msg::macro_update::kFromMouse, 0, {}});
  }
}

std::optional<MouseApplyResult> MouseSession::takeFinished(const WindowMessage& message) {
  if (message.id != msg::kApplyProgress || message.wParam != msg::progress::kFinished) return std::nullopt;
  const auto* result = std::any_cast<std::shared_ptr<const MouseApplyResult>>(&message.payload);
  if (!result || !*result) return std::nullopt;
  // The worker keeps its own copy for waitForApply (tools); the page goes by the
  // message, and never blocks on the worker: a new run may already be under way.
  takeResult(**result);
  return **result;
}

std::optional<MouseApplyResult> MouseSession::waitForApply() {
  auto result = worker_.wait();
  if (result) takeResult(*result);
  return result;
}

ExchangeResult MouseSession::exportTo(const std::filesystem::path& target) const {
  return exportMouseConfig(options_.deviceFolder, options_.modelName, target);
}

bool MouseSession::startForcedFull() {
  flags_.force = true;
  return requestApply(0, model_.main.currentProfile, true);
}

MacroExists MouseSession::macroExists() const {
  if (!options_.macroLookup) return {};
  return [lookup = options_.macroLookup](const MouseButtonBinding& binding) {
    return lookup(binding.macroGroupId, binding.macroId) != nullptr;
  };
}

ImportPlan MouseSession::planImport(const std::filesystem::path& source) const {
  return planMouseImport(source, options_.modelName, model_, macroExists());
}

ExchangeResult MouseSession::importPlanned(const ImportPlan& plan) {
  if (worker_.running()) return {false, {}, "a write is running", {}, {}};
  auto result = importAndReload(options_.deviceFolder, options_.settingsFile, plan, model_, generator_);
  if (!result) return result;
  saveAllowed_ = true;
  startForcedFull();
  return result;
}

ExchangeResult MouseSession::importFrom(const std::filesystem::path& source) {
  return importPlanned(planImport(source));
}

ExchangeResult MouseSession::reset() {
  if (worker_.running()) return {false, {}, "a write is running", {}, {}};
  auto result = resetAndReload(options_.deviceFolder, options_.settingsFile, model_, generator_);
  if (result) saveAllowed_ = true;
  startForcedFull();
  return result;
}

ExchangeResult MouseSession::undo(UndoKind kind) {
  if (worker_.running()) return {false, {}, "a write is running", {}, {}};
  auto result = undoAndReload(options_.deviceFolder, options_.settingsFile, kind, model_, generator_);
  if (!result) return result;
  startForcedFull();
  return result;
}

bool MouseSession::canUndo(UndoKind kind) const { return mouse::canUndo(options_.deviceFolder, kind); }

}  // namespace qel::mouse
