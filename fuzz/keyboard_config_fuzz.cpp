// Keyboard configuration files: the all-profiles form ("KBConfig.json",
// "ResetKBconfig.json", "*.KB.Config" of every profile) and the one-profile form
// ("Profile%d.json", "*.KB.Config" of the current profile). Each input is read the
// ways the program reads such a file, and what was read is turned into the device
// image and the lighting panel the page would build from it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>

#include "fuzz_support.h"
#include "platform/json_read.h"
#include "keyboard/added_profiles.h"
#include "keyboard/keyboard_config_json.h"
#include "keyboard/keyboard_exchange.h"
#include "keyboard/keyboard_image.h"
#include "keyboard/keyboard_lighting.h"
#include "keyboard/keyboard_model.h"
#include "keyboard/keyboard_ranges.h"
#include "platform/file_notices.h"

namespace {

using namespace qel::keyboard;

const KeyboardModel& shippedModel() {
  static const KeyboardModel model = loadKeyboardModel(qel::fuzz::copyShipped("res/KeyboardDock/K87"));
  return model;
}

void forgetKeptAside(const std::filesystem::path& file) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(file.parent_path(), error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() == ".unreadable") std::filesystem::remove(it->path(), error);
  }
  qel::FileNotices::instance().clear();
}

void useModel(const KeyboardModel& model) {
  SingleColourChoice choice;
  const auto image = buildKeyboardImage(model, choice);
  buildKeyboardImage(model, choice, &image);
  for (const auto& profile : model.working) showLighting(profile.lighting, model.description.lightingModes, choice);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::silenceDebugLog();
  shippedModel();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = qel::fuzz::writeScratch("input.KB.Config", qel::fuzz::asText(data, size));
  const KeyboardModel& shipped = shippedModel();

  ConfigProblems problems;
  if (const auto document = loadConfigDocument(file, problems)) {
    // The working file as the load sequence reads it.
    auto model = std::make_unique<KeyboardModel>(shipped);
    ConfigHeader header;
    readAllProfiles(*document, model->working, header, problems);
    if (header.version) model->version = *header.version;
    if (header.currentProfile) model->currentProfile = validProfile(*header.currentProfile);
    resolvePositions(model->matrix, model->working);
    useModel(*model);
    // Saved and read back, what was read must come back the same.
    const auto saved = allProfilesDocument(model->working, model->version, model->currentProfile);
    auto reread = std::make_unique<KeyboardModel>(shipped);
    ConfigHeader rereadHeader;
    ConfigProblems rereadProblems;
    readAllProfiles(*qel::parseJson(saved.dump(4)), reread->working, rereadHeader, rereadProblems);
    if (!rereadProblems.empty() || allProfilesDocument(reread->working, model->version, model->currentProfile) != saved)
      __builtin_trap();

    // An added profile's file.
    ProfileSettings one = shipped.working[1];
    readOneProfile(*document, one, 1, problems);
    const auto savedOne = oneProfileDocument(one, 1);
    ProfileSettings oneAgain = shipped.working[1];
    readOneProfile(*qel::parseJson(savedOne.dump(4)), oneAgain, 1, rereadProblems);
    if (!rereadProblems.empty() || oneProfileDocument(oneAgain, 1) != savedOne) __builtin_trap();
  }

  problems.clear();
  ProfileSettings added = shipped.working[2];
  if (readProfileFile(file, added, 2, problems) == FileLoad::Read) {
    clampToRange(added, shipped.factory[2], profileLimits(shipped, {}));
  }
  // A damaged input is kept aside beside the file; the copies would pile up run after run.
  forgetKeptAside(file);

  problems.clear();
  if (const auto imported = readImportFile(file, shipped, nullptr, problems)) {
    auto model = std::make_unique<KeyboardModel>(shipped);
    for (std::size_t i = 0; i < imported->profiles.size(); ++i) {
      model->working[validProfile(imported->onboardProfiles[i])] = imported->profiles[i];
    }
    useModel(*model);
  }
  return 0;
}
