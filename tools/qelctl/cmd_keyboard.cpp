// qelctl keyboard: the keyboard page's operations on the connected keyboard's device
// folder, and the apply run that writes them into the keyboard.

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/device_session.h"
#include "app/settings.h"
#include "keyboard/keyboard_session.h"
#include "macro/macro_store.h"
#include "qelctl.h"

namespace qel::cli {
namespace {

using keyboard::ApplyOutcome;
using keyboard::ApplyResult;
using keyboard::KeyboardSession;

// The first present keyboard, its device folder, the macro store and the page's session.
struct KeyboardContext {
  // The order matters. The catalogue is loaded and the keyboard selected before the session is
  // built, and the macro store is loaded before the session gets a pointer to it. fill() runs
  // before the connection state is set. Throws when no keyboard is present, so every verb stops
  // before touching any file.
  explicit KeyboardContext(Context& context)
      : device(DeviceSessionOptions{.programFolder = context.root, .busFolder = context.bus}), macros(context.root) {
    device.loadCatalogue();
    const auto index = device.firstPresent(device::DeviceKind::Keyboard);
    if (!index) throw std::runtime_error("no keyboard is present");
    device.select(*index);
    folder = device.deviceFolder(*index);
    macros.Load();
    keyboard::KeyboardSessionOptions options;
    options.deviceFolder = folder;
    options.settingsFile = settingsFilePath(context.root);
    options.link = &device.link();
    options.macros = &macros;
    session = std::make_unique<KeyboardSession>(options);
    session->fill();
    // The main window hands the page the third byte of the status read as its connection state.
    auto& record = device.link().commandRecord(device::DeviceKind::Keyboard);
    record.clear();
    record.operation = device::op::kStatus;
    // When the status read fails, the session's connection state is left as fill() left it.
    if (device.link().DeviceRead(device::DeviceKind::Keyboard)) session->setConnectionState(record.triple.f3 & 0xFF);
  }

  // Members are destroyed in reverse order. The session, which holds pointers into device's link
  // and into macros, is declared last, so it is destroyed before them.
  DeviceSession device;
  macro::MacroStore macros;
  std::filesystem::path folder;
  std::unique_ptr<KeyboardSession> session;
};

// Returns "unknown" for any value outside the listed enumerators.
std::string_view outcomeName(ApplyOutcome outcome) {
  switch (outcome) {
    case ApplyOutcome::Unchanged:
      return "unchanged";
    case ApplyOutcome::FullWrite:
      return "full write";
    case ApplyOutcome::PlainWrite:
      return "plain write";
    case ApplyOutcome::DeviceLost:
      return "device lost";
    case ApplyOutcome::Stopped:
      return "stopped";
  }
  return "unknown";
}

// The optional fields are written only when set; newStamps is always an array, even when empty.
nlohmann::json resultJson(const ApplyResult& result) {
  nlohmann::json out = {{"outcome", outcomeName(result.outcome)},
                        {"profile", result.profile},
                        {"writeCount", result.writeCount},
                        {"newStamps", nlohmann::json::array()}};
  for (const auto& [profile, stamp] : result.newStamps)
    out["newStamps"].push_back({{"profile", profile}, {"stamp", stamp}});
  if (result.reportedProfile) out["reportedProfile"] = *result.reportedProfile;
  if (result.deviceStamps) out["deviceStamps"] = *result.deviceStamps;
  if (result.userMessage) out["message"] = *result.userMessage;
  return out;
}

// Runs what the operation asked for and prints the outcome; 1 when the keyboard was lost.
int applyAndReport(Context& context, KeyboardContext& keyboard, nlohmann::json out = nlohmann::json::object()) {
  // When applyAndWait returns nothing, no "apply" key is added, text mode prints nothing and the
  // exit code is 1.
  const auto result = keyboard.session->applyAndWait();
  if (result) out["apply"] = resultJson(*result);
  if (context.json) {
    printOut(out.dump(4));
  } else if (result) {
    printOut("keyboard: " + std::string(outcomeName(result->outcome)) + ", profile " + std::to_string(result->profile));
  }
  // Every outcome other than DeviceLost exits 0, including Unchanged and Stopped.
  return result && result->outcome != ApplyOutcome::DeviceLost ? 0 : 1;
}

int runApply(Context& context) {
  // The flag is taken out before expectNoArguments, so it is not counted as a stray argument.
  const bool full = takeFlag(context, "--full");
  expectNoArguments(context);
  KeyboardContext keyboard(context);
  if (full) keyboard.session->requestFullWrite();
  return applyAndReport(context, keyboard);
}

int runExport(Context& context) {
  const bool current = takeFlag(context, "--current");
  const auto file = takeFile(context);
  KeyboardContext keyboard(context);
  // Exports the current profile with --current, otherwise every profile. The path reported comes
  // from the result, not from the argument.
  const auto result = current ? keyboard.session->exportCurrent(file) : keyboard.session->exportAll(file);
  const auto written = result.file.string();
  if (!result.ok) throw std::runtime_error("cannot write " + written);
  printOut(context.json ? nlohmann::json{{"file", written}, {"current", current}}.dump(4) : "exported to " + written);
  return 0;
}

// Text mode shows the message id and only the first problem, while JSON carries all of them.
// Always returns 1.
int refused(Context& context, const keyboard::OperationResult& result) {
  nlohmann::json out = {{"message", result.messageId}, {"problems", result.problems}};
  printOut(context.json ? out.dump(4) : result.messageId + ": " + (result.problems.empty() ? "" : result.problems[0]));
  return 1;
}

int runImport(Context& context) {
  const auto file = takeFile(context);
  KeyboardContext keyboard(context);
  const auto result = keyboard.session->importFile(file);
  // A refused import returns before applyAndReport, so nothing is written to the keyboard.
  if (!result.ok) return refused(context, result);
  return applyAndReport(context, keyboard, {{"imported", file}});
}

int runMatrix(Context& context) {
  const auto file = takeFile(context);
  KeyboardContext keyboard(context);
  const auto result = keyboard.session->importMatrix(file);
  if (!result.ok) return refused(context, result);
  return applyAndReport(context, keyboard, {{"matrix", file}});
}

int runUndo(Context& context) {
  const auto what = takeFile(context);
  const std::pair<const char*, keyboard::UndoKind> kinds[] = {{"import", keyboard::UndoKind::Import},
                                                              {"reset", keyboard::UndoKind::Reset},
                                                              {"matrix", keyboard::UndoKind::Matrix}};
  // The word is checked against the three names before the keyboard is opened, so a wrong word
  // fails even with no device present.
  const auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) { return what == k.first; });
  if (kind == std::end(kinds)) throw std::runtime_error("undo takes import, reset or matrix");
  KeyboardContext keyboard(context);
  // Checking canUndo first separates "nothing kept to undo" from "the kept files could not be
  // restored".
  if (!keyboard.session->canUndo(kind->second)) throw std::runtime_error("there is no " + what + " to undo");
  if (!keyboard.session->undo(kind->second))
    throw std::runtime_error("the files of the " + what + " could not be restored");
  return applyAndReport(context, keyboard, {{"undone", what}});
}

int runReset(Context& context) {
  const bool full = takeFlag(context, "--full");
  expectNoArguments(context);
  KeyboardContext keyboard(context);
  // A full reset restores the factory configuration and can fail, while resetting the current
  // profile has no result to check. Both then write to the keyboard.
  if (full) {
    if (!keyboard.session->fullReset()) throw std::runtime_error("the factory configuration could not be restored");
    return applyAndReport(context, keyboard, {{"reset", "full"}});
  }
  keyboard.session->resetCurrent();
  return applyAndReport(context, keyboard, {{"reset", "current"}});
}

// Lists the added profiles and, for each onboard slot from 0 to kOnboardSlots-1, the key of the
// profile placed in it.
int runProfiles(Context& context) {
  expectNoArguments(context);
  KeyboardContext keyboard(context);
  const auto& profiles = keyboard.session->addedProfiles();
  nlohmann::json out = {{"folder", keyboard.folder.string()},
                        {"currentProfile", keyboard.session->model().currentProfile},
                        {"profiles", nlohmann::json::array()},
                        {"slots", nlohmann::json::array()}};
  for (const auto& profile : profiles.list()) {
    out["profiles"].push_back({{"key", profile.key}, {"name", profile.name}, {"applied", profile.applied}});
  }
  for (int slot = 0; slot < keyboard::kOnboardSlots; ++slot) {
    const auto index = profiles.slotProfile(slot);
    // slotProfile gives an index into list(); an empty slot becomes JSON null.
    out["slots"].push_back(index ? nlohmann::json(profiles.list()[*index].key) : nlohmann::json());
  }
  if (context.json) {
    printOut(out.dump(4));
    return 0;
  }
  // The text form leaves out the current profile and the slots.
  for (const auto& profile : profiles.list()) {
    printOut(profile.key + "  " + profile.name + (profile.applied ? "  (in an onboard profile)" : ""));
  }
  return 0;
}

// The same table drives runVerb's dispatch and the completion script's sub-commands.
constexpr Verb kKeyboardVerbs[] = {{"apply", runApply},      {"export", runExport}, {"import", runImport},
                                   {"reset", runReset},      {"matrix", runMatrix}, {"undo", runUndo},
                                   {"profiles", runProfiles}};

int runKeyboard(Context& context) { return runVerb(context, "keyboard", kKeyboardVerbs); }

Registration keyboardCommand("keyboard",
                             "keyboard apply [--full] | export FILE [--current] | import FILE | reset [--full] | "
                             "matrix FILE | undo import|reset|matrix | profiles [--json]  the keyboard page's "
                             "operations on the connected keyboard",
                             runKeyboard, kKeyboardVerbs);

}  // namespace
}  // namespace qel::cli
