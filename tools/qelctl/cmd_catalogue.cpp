// qelctl catalogue: the supported devices as the catalogue lists them.

#include <nlohmann/json.hpp>

#include "app/settings.h"
#include "knowledge/ble_names.h"
#include "knowledge/catalogue.h"
#include "platform/text.h"
#include "qelctl.h"

namespace qel::cli {
namespace {

// Formats the value as "0x" followed by at least four upper-case hex digits, so a pid of 0x1A2
// prints as 0x01A2 while wider values print in full. The 16-byte buffer holds any 32-bit value.
std::string hex4(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// Joins the parts with commas and no spaces, and an empty list gives "". Because the test is on
// the output so far, an empty first part adds no leading comma: {"", "a"} gives "a".
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : ",") + part;
  return out;
}

// Loads the catalogue and the Bluetooth name list using the passwords from the settings file. It
// prints either one JSON object, or one line per entry followed by one "bluetooth:" line.
int runCatalogue(Context& context) {
  const auto options = catalogueOptionsFromSettings(context.root);
  NullPresenceScanner scanner;
  const auto catalogue = LoadCatalogue(context.root, scanner, options);
  const auto ble = LoadBleNames(context.root, options);
  nlohmann::json out;
  out["entries"] = nlohmann::json::array();
  for (const auto& entry : catalogue.entries) out["entries"].push_back(entryToJson(entry));
  // An empty name string becomes an empty array rather than being passed to splitFields.
  out["ble"] = ble.empty() ? std::vector<std::string>{} : splitFields(ble);
  if (context.json) {
    printOut(out.dump(4));
    return 0;
  }
  // Each text line shows the device number, type string, hex pid, comma-joined names and the
  // folder in parentheses.
  for (const auto& entry : catalogue.entries) {
    printOut(std::to_string(entry.devNo) + "  " + entry.devTypeString + "  pid " + hex4(entry.pid) + "  " +
             joined(entry.devNames) + "  (" + entry.devFolder + ")");
  }
  printOut("bluetooth: " + ble);
  return 0;
}

// Registers the command under "catalogue" during static initialization; the second string is its
// help line.
Registration reg("catalogue", "catalogue [--json]            the supported devices and the Bluetooth names",
                 runCatalogue);

}  // namespace

// The keys keep the catalogue's own field names. The devices command reuses this object and adds
// its own keys to each item.
nlohmann::json entryToJson(const DeviceEntry& entry) {
  return {{"DevType", entry.devType},
          {"Pid", entry.pid},
          {"Vid", entry.vids},
          {"isUSB", entry.isUsb},
          {"DevName", entry.devNames},
          {"UITextName", entry.uiTextName},
          {"NormalImage", entry.normalImage},
          {"HotImage", entry.hotImage},
          {"PushedImage", entry.pushedImage},
          {"DevFolder", entry.devFolder},
          {"DevTypeString", entry.devTypeString},
          {"Width", entry.width},
          {"Height", entry.height},
          {"Padding", entry.padding},
          {"DevCmpStr", entry.devCmpStr},
          {"DevNO", entry.devNo}};
}

// Reads the settings file below root on every call and copies only the zip password and the
// Bluetooth passphrase into the options.
CatalogueOptions catalogueOptionsFromSettings(const std::filesystem::path& root) {
  CatalogueOptions options;
  const AppSettings settings(settingsFilePath(root));
  options.zipPassword = settings.zipPassword();
  options.blePassPhrase = settings.blePassPhrase();
  return options;
}

}  // namespace qel::cli
