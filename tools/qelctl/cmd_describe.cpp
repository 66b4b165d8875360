// qelctl describe: what a device folder's description file says the model can do.

#include <nlohmann/json.hpp>

#include "knowledge/device_feature.h"
#include "qelctl.h"

namespace qel::cli {
namespace {

// JSON object keys must be strings, so each index becomes its decimal text: index 3 becomes the
// key "3".
nlohmann::json modesToJson(const LightingModeTable& modes) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [index, code] : modes) out[std::to_string(index)] = code;
  return out;
}

nlohmann::json keyboardToJson(const KeyboardDescription& d) {
  return {{"lightingModes", modesToJson(d.lightingModes)},
          {"lightingModeMask", d.lightingModeMask},
          {"fnEn", d.fnEn},
          {"writeTimes", d.writeTimes},
          {"stamps", d.stamps}};
}

// The DPI table becomes an array of objects in the table's iteration order, each object carrying
// its own row number.
nlohmann::json mouseToJson(const MouseDescription& d) {
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& [number, row] : d.dpiRows) {
    rows.push_back({{"row", number}, {"label", row.label}, {"value1", row.value1}, {"value2", row.value2}});
  }
  return {{"buttonNumbers", d.buttonNumbers},
          {"buttonDefaults", d.buttonDefaults},
          {"keyNum", d.keyNum},
          {"lightingModes", modesToJson(d.lightingModes)},
          {"lightingModeMask", d.lightingModeMask},
          {"ledModeSwitchEnable", d.ledModeSwitchEnable},
          {"writeTimes", d.writeTimes},
          {"uiDpiGearNum", d.uiDpiGearNum},
          {"remoteFirmwareVersion", d.remoteFirmwareVersion},
          {"remoteCustomVersion", d.remoteCustomVersion},
          {"dongleFirmwareVersion", d.dongleFirmwareVersion},
          {"chipNumber", d.chipNumber},
          {"dpiGearNum", d.dpiGearNum},
          {"dpiRows", rows},
          {"stamps", d.stamps}};
}

// Takes exactly one argument. That is either a path as given or, when that path does not exist but
// the name does exist under root/res, the catalogue folder name under res.
int runDescribe(Context& context) {
  if (context.args.size() != 1) throw UsageError{"usage: describe [--json] DEVICEFOLDER"};
  std::filesystem::path folder = context.args[0];
  // A folder named as in the catalogue ("KeyboardDock/K87") is found below res/.
  if (!std::filesystem::exists(folder) && std::filesystem::exists(context.root / "res" / folder)) {
    folder = context.root / "res" / folder;
  }
  // Checks for the description file first, so that a wrong folder gives one error naming the
  // missing file.
  if (!std::filesystem::exists(deviceFeaturePath(folder))) {
    throw std::runtime_error("no " + deviceFeaturePath(folder).string());
  }
  // Both the keyboard and the mouse reading are made for every folder, whichever kind the model
  // is.
  const nlohmann::json out = {{"folder", folder.string()},
                              {"keyboard", keyboardToJson(readKeyboardDescription(folder))},
                              {"mouse", mouseToJson(readMouseDescription(folder))}};
  // The output is JSON either way; --json only widens the indent from 2 to 4.
  printOut(context.json ? out.dump(4) : out.dump(2));
  return 0;
}

Registration reg("describe", "describe [--json] DEVICEFOLDER  the keyboard and mouse descriptions of a device folder",
                 runDescribe);

}  // namespace
}  // namespace qel::cli
