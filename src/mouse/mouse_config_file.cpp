/*
 * Reads and writes the mouse configuration JSON. readSections reads a document's "mouseconfig"
 * into a copy of the model through readButtons, readProfiles, readLighting and readMain, and moves
 * the copy into the model only when every reader succeeded; any thrown error becomes a failed
 * ConfigReadResult whose text names the member at fault. mouseConfigDocument writes the same shape
 * back. loadMouseConfig tries the working file, then the factory file, then built-in values, keeps
 * a damaged or corrected working file aside through the file notices, and clamps every value
 * before returning; saveMouseConfig replaces the working file atomically.
 */
#include "mouse/mouse_config_file.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "knowledge/device_feature_keys.h"
#include "mouse/mouse_ranges.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/file_notices.h"
#include "platform/json_read.h"

namespace qel::mouse {
namespace {

// Size limit handed to readJsonFile (16 MiB); a larger file fails to parse like a damaged one.
constexpr std::size_t kMaxConfigBytes = 16u * 1024u * 1024u;
// The order in which mouseSectionsIn reports the sections it finds.
constexpr const char* kSections[] = {"mousekey", "mousekeyMacro", "mouseadv", "mouseled", "mousemain"};

// A member that is missing or of the wrong type; its text says where.
struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The message joins the path, the expected kind and the JSON type name found, e.g.
// "mouseconfig.mouseadv: expected an array, found object".
[[noreturn]] void fail(const std::string& where, std::string_view expected, const Json& found) {
  throw ReadError(where + ": expected " + std::string(expected) + ", found " + found.type_name());
}

// Both a non-object and a missing key throw, so the readers can chain member and element calls
// without checking; the reference points into object.
const Json& member(const Json& object, const std::string& where, const char* key) {
  if (!object.is_object()) fail(where, "an object", object);
  const auto it = object.find(key);
  if (it == object.end()) throw ReadError(where + "." + key + ": missing");
  return *it;
}

// Like member for arrays: an index past the end reads as "missing", not as a wrong type.
const Json& element(const Json& array, const std::string& where, std::size_t index) {
  if (!array.is_array()) fail(where, "an array", array);
  if (index >= array.size()) throw ReadError(where + "[" + std::to_string(index) + "]: missing");
  return array[index];
}

// A number outside [low, high) has no value the conversion could give (it would be
// undefined): it is refused like a member of the wrong type.
double within(const Json& value, const std::string& where, double low, double high) {
  // The negated test also refuses NaN, which compares false to both bounds.
  const double number = value.get<double>();
  if (!(number >= low && number < high)) throw ReadError(where + ": " + value.dump() + " is out of range");
  return number;
}

// A fraction is cut, as the library's own conversion does.
int integer(const Json& value, const std::string& where) {
  if (!value.is_number()) fail(where, "a number", value);
  constexpr double kIntLow = std::numeric_limits<int>::min();
  // The upper bound is exclusive and one past INT_MAX, so 2147483647.9 passes and is cut to
  // INT_MAX while 2147483648.0 is refused.
  constexpr double kIntHigh = std::numeric_limits<int>::max() + 1.0;
  if (value.is_number_float()) return static_cast<int>(within(value, where, kIntLow, kIntHigh));
  return static_cast<int>(value.get<std::int64_t>());
}

// Colours are 32-bit values such as 0xFFFFFFFF, which the library may store as unsigned; every
// branch keeps the low 32 bits, e.g. a float -1.0 becomes int64 -1 and then 0xFFFFFFFF.
std::uint32_t colourValue(const Json& value, const std::string& where) {
  if (!value.is_number()) fail(where, "a number", value);
  if (value.is_number_unsigned()) return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  if (value.is_number_float()) {
    constexpr double kInt64 = 9223372036854775808.0;  // 2^63
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(within(value, where, -kInt64, kInt64)));
  }
  return static_cast<std::uint32_t>(value.get<std::int64_t>());
}

std::string text(const Json& value, const std::string& where) {
  if (!value.is_string()) fail(where, "a text", value);
  return value.get<std::string>();
}

// "mousekey" is optional here: each button name maps to an array with one value per binding slot;
// entries past kBindingSlots are ignored and a shorter array leaves later slots with the template
// values readSections set. A value is type-checked before its name is looked up, so an unknown
// button with a bad value still fails the read.
void readButtons(const Json& config, MouseModel& model) {
  const auto keys = config.find("mousekey");
  if (keys != config.end()) {
    if (!keys->is_object()) fail("mouseconfig.mousekey", "an object", *keys);
    for (const auto& [name, values] : keys->items()) {
      const std::string where = "mouseconfig.mousekey." + name;
      if (!values.is_array()) fail(where, "an array", values);
      for (std::size_t s = 0; s < values.size() && s < kBindingSlots; ++s) {
        const int value = integer(values[s], where + "[" + std::to_string(s) + "]");
        const auto binding = model.bindings[s].find(name);
        if (binding != model.bindings[s].end()) binding->second.value = value;
      }
    }
  }
  // Each macro entry must be an object with text "grpGuid" and "macGuid"; both are read before the
  // lookup, so entries for unknown buttons are checked too.
  const auto macros = config.find("mousekeyMacro");
  if (macros == config.end()) return;
  if (!macros->is_object()) fail("mouseconfig.mousekeyMacro", "an object", *macros);
  for (const auto& [name, entries] : macros->items()) {
    const std::string where = "mouseconfig.mousekeyMacro." + name;
    if (!entries.is_array()) fail(where, "an array", entries);
    for (std::size_t s = 0; s < entries.size() && s < kBindingSlots; ++s) {
      const std::string entryWhere = where + "[" + std::to_string(s) + "]";
      std::string group = text(member(entries[s], entryWhere, "grpGuid"), entryWhere + ".grpGuid");
      std::string macro = text(member(entries[s], entryWhere, "macGuid"), entryWhere + ".macGuid");
      const auto binding = model.bindings[s].find(name);
      if (binding == model.bindings[s].end()) continue;
      binding->second.macroGroupId = std::move(group);
      binding->second.macroId = std::move(macro);
    }
  }
}

// "mouseadv" must be an array with an object for each profile; extra entries are ignored. Each DPI
// level is an array [enabled, step, colour].
void readProfiles(const Json& config, MouseModel& model) {
  const Json& adv = member(config, "mouseconfig", "mouseadv");
  if (!adv.is_array()) fail("mouseconfig.mouseadv", "an array", adv);
  for (std::size_t p = 0; p < kProfileCount; ++p) {
    const std::string where = "mouseconfig.mouseadv[" + std::to_string(p) + "]";
    const Json& object = element(adv, "mouseconfig.mouseadv", p);
    MouseProfileSettings& profile = model.profiles[p];
    profile.currentDpiLevel = integer(member(object, where, "cruseldpi"), where + ".cruseldpi");
    profile.fireValue = integer(member(object, where, "firevalue"), where + ".firevalue");
    profile.reportRate = integer(member(object, where, "rateusbvalue"), where + ".rateusbvalue");
    // Cleared first so levels of the copied model cannot survive; the keys are read Dpi0, Dpi1,
    // ... and the first missing one ends the list, so a gap at Dpi2 drops Dpi3 and above.
    profile.dpiLevels.clear();
    for (int k = 0; k < kDpiLevelCount; ++k) {
      const std::string key = "ctrl_MouseAdv_Dpi" + std::to_string(k);
      const auto it = object.find(key);
      if (it == object.end()) break;
      const std::string levelWhere = where + "." + key;
      DpiLevel level;
      level.enabled = integer(element(*it, levelWhere, 0), levelWhere + "[0]");
      level.step = integer(element(*it, levelWhere, 1), levelWhere + "[1]");
      level.colour = colourValue(element(*it, levelWhere, 2), levelWhere + "[2]");
      profile.dpiLevels.push_back(level);
    }
  }
}

// "mouseled" holds one array per profile with an object per lighting mode; colours are arrays
// [enabled, colour] read like the DPI levels, stopping at the first missing "ctrl_MouseLed_Col"
// key.
void readLighting(const Json& config, MouseModel& model) {
  const Json& led = member(config, "mouseconfig", "mouseled");
  if (!led.is_array()) fail("mouseconfig.mouseled", "an array", led);
  for (std::size_t p = 0; p < kProfileCount; ++p) {
    const std::string profileWhere = "mouseconfig.mouseled[" + std::to_string(p) + "]";
    const Json& modes = element(led, "mouseconfig.mouseled", p);
    for (std::size_t m = 0; m < kLightModeCount; ++m) {
      const std::string where = profileWhere + "[" + std::to_string(m) + "]";
      const Json& object = element(modes, profileWhere, m);
      if (!object.is_object()) fail(where, "an object", object);
      MouseLightMode& mode = model.lighting[p][m];
      // Cleared so a mode keeps only the colours this file carries.
      mode.colours.clear();
      for (int c = 0; c < kLightColourCount; ++c) {
        const std::string key = "ctrl_MouseLed_Col" + std::to_string(c);
        const auto it = object.find(key);
        if (it == object.end()) break;
        const std::string colourWhere = where + "." + key;
        LightColour colour;
        colour.enabled = integer(element(*it, colourWhere, 0), colourWhere + "[0]");
        colour.colour = colourValue(element(*it, colourWhere, 1), colourWhere + "[1]");
        mode.colours.push_back(colour);
      }
      mode.brightness = integer(member(object, where, "brightnessvalue"), where + ".brightnessvalue");
      mode.currentMode = integer(member(object, where, "curselmode"), where + ".curselmode");
      mode.direction = integer(member(object, where, "directionsel"), where + ".directionsel");
      mode.speed = integer(member(object, where, "frequencyvalue"), where + ".frequencyvalue");
    }
  }
}

// "ver" and "curporfile" are both required.
void readMain(const Json& config, MouseModel& model) {
  const Json& main = member(config, "mouseconfig", "mousemain");
  model.main.version = integer(member(main, "mouseconfig.mousemain", "ver"), "mouseconfig.mousemain.ver");
  const int profile = integer(member(main, "mouseconfig.mousemain", "curporfile"), "mouseconfig.mousemain.curporfile");
  // An out-of-range profile does not fail the read: e.g. 5 or -1 both read as 0.
  model.main.currentProfile = profile < 0 || profile >= kProfileCount ? 0 : profile;
}

}  // namespace

std::filesystem::path mouseConfigPath(const std::filesystem::path& deviceFolder) {
  return deviceFolder / "Config" / "MouseConfig.json";
}

std::filesystem::path mouseResetConfigPath(const std::filesystem::path& deviceFolder) {
  return deviceFolder / "Config" / "ResetMouseConfig.json";
}

namespace {

// With onto false every section but the two button sections is required; with onto true only the
// sections present are read, each in full.
ConfigReadResult readSections(const Json& document, MouseModel& model, bool onto) {
  try {
    const Json& config = member(document, "document", "mouseconfig");
    if (!config.is_object()) fail("mouseconfig", "an object", config);
    // Looks at the whole document, so a "mouseconfig" holding only unknown members is refused
    // rather than read as a no-op.
    if (onto && mouseSectionsIn(document).empty()) {
      throw ReadError("mouseconfig: carries none of the mouse sections");
    }
    // Read into a copy, so that a fault half way leaves the model as it was.
    MouseModel read = model;
    // On a full read, or when "mousekey" comes along, every slot's table restarts from the
    // template, so a button the file leaves out gets its template value instead of the old one.
    if (!onto || config.contains("mousekey")) {
      for (auto& table : read.bindings) table = bindingTemplate();
    }
    if (onto && !config.contains("mousekey") && config.contains("mousekeyMacro")) {
      // Macro ids alone would keep the old values with another macro's ids.
      throw ReadError("mouseconfig.mousekeyMacro: comes without mouseconfig.mousekey");
    }
    // Always called: it reads only the button sections present, so in onto mode without them the
    // bindings stay as they were.
    readButtons(config, read);
    if (!onto || config.contains("mouseadv")) readProfiles(config, read);
    if (!onto || config.contains("mouseled")) readLighting(config, read);
    if (!onto || config.contains("mousemain")) readMain(config, read);
    // Reached only after every reader succeeded; any throw above leaves model untouched.
    model = std::move(read);
    return {true, {}};
  } catch (const std::exception& error) {
    return {false, error.what()};
  }
}

}  // namespace

ConfigReadResult readMouseConfig(const Json& document, MouseModel& model) {
  return readSections(document, model, false);
}

ConfigReadResult readMouseConfigOnto(const Json& document, MouseModel& model) {
  return readSections(document, model, true);
}

// Empty when the document is not an object or has no object "mouseconfig".
std::vector<std::string> mouseSectionsIn(const Json& document) {
  std::vector<std::string> found;
  if (!document.is_object()) return found;
  const auto config = document.find("mouseconfig");
  if (config == document.end() || !config->is_object()) return found;
  for (const char* section : kSections) {
    if (config->contains(section)) found.emplace_back(section);
  }
  return found;
}

// Button names come from slot 0's table; each name writes one value and one id pair per slot, and
// a slot lacking the name writes a default binding. Names only in other slots are not written.
Json mouseConfigDocument(const MouseModel& model) {
  Json keys = Json::object();
  Json macros = Json::object();
  for (const auto& [name, first] : model.bindings[0]) {
    Json values = Json::array();
    Json ids = Json::array();
    for (const auto& table : model.bindings) {
      const auto it = table.find(name);
      const MouseButtonBinding binding = it == table.end() ? MouseButtonBinding{} : it->second;
      values.push_back(binding.value);
      ids.push_back({{"grpGuid", binding.macroGroupId}, {"macGuid", binding.macroId}});
    }
    keys[name] = std::move(values);
    macros[name] = std::move(ids);
  }
  Json adv = Json::array();
  for (const auto& profile : model.profiles) {
    Json object = {
        {"cruseldpi", profile.currentDpiLevel}, {"firevalue", profile.fireValue}, {"rateusbvalue", profile.reportRate}};
    // Levels past kDpiLevelCount are dropped; each is written as [enabled, step, colour], the
    // shape readProfiles reads back.
    for (std::size_t k = 0; k < profile.dpiLevels.size() && k < kDpiLevelCount; ++k) {
      const DpiLevel& level = profile.dpiLevels[k];
      object["ctrl_MouseAdv_Dpi" + std::to_string(k)] = {level.enabled, level.step < 1 ? 1 : level.step, level.colour};
    }
    adv.push_back(std::move(object));
  }
  Json led = Json::array();
  for (const auto& modes : model.lighting) {
    Json profile = Json::array();
    for (const auto& mode : modes) {
      Json object = {{"brightnessvalue", mode.brightness},
                     {"curselmode", mode.currentMode},
                     {"directionsel", mode.direction},
                     {"frequencyvalue", mode.speed}};
      // Colours are written as [enabled, colour], the shape readLighting expects, at most
      // kLightColourCount of them.
      for (std::size_t c = 0; c < mode.colours.size() && c < kLightColourCount; ++c) {
        object["ctrl_MouseLed_Col" + std::to_string(c)] = {mode.colours[c].enabled, mode.colours[c].colour};
      }
      profile.push_back(std::move(object));
    }
    led.push_back(std::move(profile));
  }
  Json config = {{"mousekey", std::move(keys)},
                 {"mousekeyMacro", std::move(macros)},
                 {"mouseadv", std::move(adv)},
                 {"mouseled", std::move(led)},
                 {"mousemain", {{"ver", model.main.version}, {"curporfile", model.main.currentProfile}}}};
  return {{"mouseconfig", std::move(config)}};
}

// On failure the error is prefixed with the path and document is left as it was.
ConfigReadResult parseConfigFile(const std::filesystem::path& file, Json& document) {
  std::string error;
  auto parsed = readJsonFile(file, &error, kMaxConfigBytes);
  if (!parsed) return {false, file.string() + ": " + error};
  document = std::move(*parsed);
  return {true, {}};
}

// Each slot's binding table restarts from the template, then the first kMouseButtonKeyCount button
// names take their factory values.
void builtInMouseConfig(const std::filesystem::path& deviceFolder, MouseModel& model) {
  const MouseDescription& description = model.description;
  for (auto& table : model.bindings) {
    table = bindingTemplate();
    for (int j = 0; j < kMouseButtonKeyCount; ++j) table[buttonName(j)].value = factoryButtonValue(model, j);
  }
  const auto steps = readMouseDpiValues(deviceFolder, description.chipNumber, DpiValueSet::Factory);
  const int shown = description.uiDpiGearNum > 0 ? description.uiDpiGearNum : kDpiLevelCount;
  for (std::size_t p = 0; p < kProfileCount; ++p) {
    MouseProfileSettings& profile = model.profiles[p];
    profile = {};
    profile.reportRate = 3;
    profile.fireValue = 20;
    for (std::size_t k = 0; k < kDpiLevelCount; ++k) {
      // A missing or non-positive factory step falls back to the level's number, e.g. level k = 2
      // gets step 3.
      const int step = steps[p][k] > 0 ? steps[p][k] : static_cast<int>(k + 1);
      // Levels below uiDpiGearNum are enabled; a gear count of 0 or less enables all of them.
      profile.dpiLevels.push_back({static_cast<int>(k) < shown ? 1 : 0, step, 0xFFFFFFFFu});
    }
  }
  // Every mode record of every profile gets the same record, built from the first key of the
  // description's lighting modes (0 when there are none).
  const int mode = description.lightingModes.empty() ? 0 : description.lightingModes.begin()->first;
  for (auto& modes : model.lighting) {
    for (auto& record : modes) record = {mode, 3, 3, 0, {{1, 0xFFFFFFFFu}}};
  }
  model.main = {1, 0};
}

ConfigReadResult loadMouseConfig(const std::filesystem::path& deviceFolder, MouseModel& model) {
  const auto file = mouseConfigPath(deviceFolder);
  ConfigReadResult result;
  std::error_code missing;
  // An error from exists counts as missing; a missing file has no damaged content, so nothing is
  // kept aside and saveAllowed stays true.
  if (!std::filesystem::exists(file, missing)) {
    result.error = file.string() + ": missing";
  } else {
    Json document;
    result = parseConfigFile(file, document);
    if (result) {
      result = readMouseConfig(document, model);
      if (!result) result.error = file.string() + ": " + result.error;
    }
    // The copy must exist before anything may write over the damaged file.
    if (!result) result.saveAllowed = !reportUnreadableFile(file, result.error).empty();
  }
  // The result stays not ok; factoryValues tells the caller which source filled the model. Because
  // a failed read leaves model unchanged, builtInMouseConfig fully replaces whatever the working
  // or factory read left.
  if (!result) {
    debugLog("mouse configuration not loaded (" + result.error + "); using the factory values");
    result.factoryValues = true;
    Json factory;
    const auto factoryFile = mouseResetConfigPath(deviceFolder);
    ConfigReadResult read = parseConfigFile(factoryFile, factory);
    if (read) read = readMouseConfig(factory, model);
    if (!read) {
      debugLog("mouse factory file " + factoryFile.string() + " not usable (" + read.error + "); built-in values");
      builtInMouseConfig(deviceFolder, model);
    }
  }
  // Clamping runs whichever source filled the model.
  result.clamped = clampMouseValues(model);
  bool fileClamped = false;
  for (const auto& issue : result.clamped) {
    debugLog("mouse configuration value clamped: " + describeIssue(issue));
    // Only issues naming a "mouseconfig" member come from the file's own values.
    fileClamped = fileClamped || issue.member.starts_with("mouseconfig");
  }
  // The next save writes the clamped values: the file as it was is kept first.
  if (fileClamped && result.ok) {
    if (reportCorrectedFile(file, "values out of range were corrected").empty()) {
      debugLog("mouse configuration with clamped values not kept aside");
      result.saveAllowed = false;
    }
  }
  return result;
}

bool saveMouseConfig(const std::filesystem::path& deviceFolder, const MouseModel& model) {
  const auto file = mouseConfigPath(deviceFolder);
  std::string error;
  // The document is dumped with indentation 4 and written in one atomic replace, so a failed write
  // leaves the old file in place.
  if (!writeFileAtomically(file, mouseConfigDocument(model).dump(4), &error)) {
    debugLog("mouse configuration not saved to " + file.string() + ": " + error);
    return false;
  }
  return true;
}

}  // namespace qel::mouse
