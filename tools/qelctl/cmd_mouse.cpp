// qelctl mouse: the mouse page's operations on the connected mouse's device folder,
// and the write that takes them into the mouse.

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/device_session.h"
#include "app/settings.h"
#include "macro/macro_store.h"
#include "macro/macro_transfer.h"
#include "mouse/mouse_session.h"
#include "qelctl.h"

namespace qel::cli {
namespace {

using mouse::MouseApplyResult;
using mouse::MouseSession;

// The first present mouse, its device folder, the macro store and the page's session.
struct MouseContext {
  // The steps match the keyboard context, but the session takes the link by reference and a lookup
  // over the loaded macro store. The model name is the first catalogue name, or empty when there
  // is none. Throws when no mouse is present.
  explicit MouseContext(Context& context)
      : device(DeviceSessionOptions{.programFolder = context.root, .busFolder = context.bus}), macros(context.root) {
    device.loadCatalogue();
    const auto index = device.firstPresent(device::DeviceKind::Mouse);
    if (!index) throw std::runtime_error("no mouse is present");
    device.select(*index);
    macros.Load();
    const DeviceEntry& entry = device.entries()[*index];
    mouse::MouseSessionOptions options;
    options.deviceFolder = device.deviceFolder(*index);
    options.settingsFile = settingsFilePath(context.root);
    options.modelName = entry.devNames.empty() ? std::string() : entry.devNames.front();
    options.macroLookup = macro::lookupIn(macros);
    session = std::make_unique<MouseSession>(device.link(), std::move(options));
    session->fill();
    // The status poll hands the page the third status byte as its connection byte.
    auto& record = device.link().commandRecord(device::DeviceKind::Mouse);
    record.clear();
    record.operation = device::op::kStatus;
    // When the status read fails, no connection byte is handed to the session.
    if (device.link().DeviceRead(device::DeviceKind::Mouse)) session->setConnectionByte(record.triple.f3 & 0xFF);
  }

  // The session is declared last, so it is destroyed before the device session and macro store it
  // was built from.
  DeviceSession device;
  macro::MacroStore macros;
  std::unique_ptr<MouseSession> session;
};

nlohmann::json resultJson(const MouseApplyResult& result) {
  nlohmann::json out = {
      {"profile", result.profile},     {"stampsCompared", result.fullCheck},  {"stampsMatched", result.stampsMatched},
      {"fullWrite", result.fullWrite}, {"commandsSent", result.commandsSent}, {"commandsFailed", result.commandsFailed},
      {"stamps", result.stamps}};
  if (result.mouseProfile) out["mouseProfile"] = *result.mouseProfile;
  // A macro that was too long is reported only through the message key maxMacroWarn.
  if (result.macroTooLong) out["message"] = "maxMacroWarn";
  return out;
}

// Waits for the write the operation started and prints it; 1 when commands failed.
int reportApply(Context& context, MouseContext& mouse, nlohmann::json out = nlohmann::json::object()) {
  // Each verb must start a write before calling this; when none was started, waitForApply returns
  // nothing and this throws.
  const auto result = mouse.session->waitForApply();
  if (!result) throw std::runtime_error("no write was started");
  out["apply"] = resultJson(*result);
  if (context.json) {
    printOut(out.dump(4));
  } else {
    // A full write is reported ahead of matching stamps; otherwise the text depends on whether the
    // stamps matched.
    const std::string what = result->fullWrite       ? "profile written in full"
                             : result->stampsMatched ? "the mouse holds this configuration; stamp renewed"
                                                     : "written";
    printOut("mouse: " + what + ", profile " + std::to_string(result->profile) + ", " +
             std::to_string(result->commandsSent) + " commands, " + std::to_string(result->commandsFailed) + " failed");
  }
  // Any failed command gives exit code 1, even when the others were sent.
  return result->commandsFailed == 0 ? 0 : 1;
}

int runApply(Context& context) {
  // --full sets the session's force flag before the write request, so the profile is written
  // whatever the stamps say.
  const bool force = takeFlag(context, "--full");
  expectNoArguments(context);
  MouseContext mouse(context);
  mouse.session->flags().force = force;
  if (!mouse.session->requestApply(0, mouse.session->currentProfile(), true)) {
    throw std::runtime_error("the write could not be started");
  }
  return reportApply(context, mouse);
}

int runExport(Context& context) {
  const auto file = takeFile(context);
  MouseContext mouse(context);
  const auto result = mouse.session->exportTo(file);
  if (!result) throw std::runtime_error("cannot export to " + file + ": " + result.error);
  // The file may carry the exchange suffix the name lacked.
  const std::string written = result.file.string();
  printOut(context.json ? nlohmann::json{{"file", written}}.dump(4) : "exported to " + written);
  return 0;
}

int runImport(Context& context) {
  const auto file = takeFile(context);
  MouseContext mouse(context);
  const auto result = mouse.session->importFrom(file);
  // A refused import prints the message key and the problem, plus the offending value when one is
  // given, and returns 1 without starting a write.
  if (!result) {
    nlohmann::json out = {{"message", result.messageKey}, {"problem", result.error}};
    if (!result.detail.empty()) out["value"] = result.detail;
    printOut(context.json ? out.dump(4) : result.messageKey + ": " + result.error);
    return 1;
  }
  return reportApply(context, mouse, {{"imported", file}});
}

// Without a kind, the newer of the two kept copies is put back.
mouse::UndoKind undoKindOf(Context& context, const std::filesystem::path& deviceFolder) {
  // An explicit "import" or "reset" word wins. Otherwise the choice is made from which kept copies
  // exist and from their modification times.
  if (takeFlag(context, "import")) return mouse::UndoKind::Import;
  if (takeFlag(context, "reset")) return mouse::UndoKind::Reset;
  const auto import = mouse::mouseUndoPath(deviceFolder, mouse::UndoKind::Import);
  const auto reset = mouse::mouseUndoPath(deviceFolder, mouse::UndoKind::Reset);
  std::error_code error;
  if (!std::filesystem::exists(reset, error)) return mouse::UndoKind::Import;
  if (!std::filesystem::exists(import, error)) return mouse::UndoKind::Reset;
  // Equal times go to Import. When neither copy exists, Import is chosen and the undo itself then
  // reports failure.
  return std::filesystem::last_write_time(reset, error) > std::filesystem::last_write_time(import, error)
             ? mouse::UndoKind::Reset
             : mouse::UndoKind::Import;
}

int runUndo(Context& context) {
  MouseContext mouse(context);
  // The device folder comes from the open session, so the mouse must be found before the kind is
  // chosen. Stray arguments are refused only after the kind word has been taken.
  const auto kind = undoKindOf(context, mouse.session->options().deviceFolder);
  expectNoArguments(context);
  const auto result = mouse.session->undo(kind);
  if (!result) throw std::runtime_error("nothing to undo: " + result.error);
  return reportApply(context, mouse, {{"undone", kind == mouse::UndoKind::Import ? "import" : "reset"}});
}

int runReset(Context& context) {
  expectNoArguments(context);
  MouseContext mouse(context);
  // reset() starts the write, which reportApply then waits for.
  mouse.session->reset();
  return reportApply(context, mouse, {{"reset", true}});
}

// The same table drives runVerb's dispatch and the completion script's sub-commands.
constexpr Verb kMouseVerbs[] = {
    {"apply", runApply}, {"export", runExport}, {"import", runImport}, {"reset", runReset}, {"undo", runUndo}};

int runMouse(Context& context) { return runVerb(context, "mouse", kMouseVerbs); }

Registration mouseCommand("mouse",
                          "mouse apply [--full] | export FILE | import FILE | reset | undo [import|reset]  the mouse "
                          "page's operations on the connected mouse (apply compares stamps first; --full writes the "
                          "profile whatever they say; undo puts back the working file an import or reset replaced, "
                          "by default the newer)",
                          runMouse, kMouseVerbs);

}  // namespace
}  // namespace qel::cli
