// qelctl keycodes: the key code tables, the button table and the device forms.

#include <nlohmann/json.hpp>

#include "knowledge/key_button_table.h"
#include "knowledge/key_device_form.h"
#include "knowledge/key_function_table.h"
#include "knowledge/key_translator.h"
#include "platform/keyboard_layout.h"
#include "qelctl.h"

namespace qel::cli {
namespace {

// Prints four elements as eight upper-case hex digits with no separators; the buffer holds eight
// characters plus the terminator.
std::string formHex(const KeyDeviceForm& form) {
  char text[9];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", form[0], form[1], form[2], form[3]);
  return text;
}

int runKeycodes(Context& context) {
  std::string layoutName;
  // Accepts only "--layout NAME". Any other argument, or --layout with no value after it, is a
  // usage error.
  for (std::size_t i = 0; i < context.args.size(); ++i) {
    if (context.args[i] == "--layout" && i + 1 < context.args.size()) {
      layoutName = context.args[++i];
    } else {
      throw UsageError{"unknown argument " + context.args[i]};
    }
  }
  // Without --layout the current system layout is used; an unknown name gives an empty result,
  // which is reported below.
  auto layout = layoutName.empty() ? KeyboardLayout::current() : KeyboardLayout::named(layoutName);
  if (!layout) throw UsageError{"unknown keyboard layout " + layoutName};
  const MacVkAndText keys(layout);
  // The function table is built from the chosen layout's keys, so its names can differ between
  // layouts.
  const auto functions = buildKeyFunctionTable(keys);

  nlohmann::json out;
  out["layout"] = layout->id();
  out["functions"] = nlohmann::json::array();
  for (const auto& [code, function] : functions) {
    out["functions"].push_back(
        {{"code", code}, {"id", function.identifier}, {"item", function.itemName}, {"name", function.displayName}});
  }
  out["buttons"] = nlohmann::json::array();
  for (const auto& button : keyButtonTable()) out["buttons"].push_back({{"name", button.name}, {"code", button.code}});
  out["deviceForms"] = nlohmann::json::object();
  for (const auto& [code, form] : knownFixedKeyDeviceForms()) out["deviceForms"][std::to_string(code)] = formHex(form);

  // The text form prints only the function table; the buttons and device forms appear only in
  // JSON.
  if (context.json) {
    printOut(out.dump(4));
  } else {
    for (const auto& [code, function] : functions) {
      // Each line shows the code as 0x plus at least three hex digits and the identifier padded to
      // 18 columns. snprintf cuts any line longer than the 160-byte buffer.
      char line[160];
      std::snprintf(line, sizeof line, "0x%03X  %-18s %s", code, function.identifier.c_str(),
                    function.displayName.c_str());
      printOut(line);
    }
  }
  return 0;
}

Registration reg("keycodes", "keycodes [--json] [--layout us]  the key code tables and device forms", runKeycodes);

}  // namespace
}  // namespace qel::cli
