/*
 * Converts keyboard settings between ProfileSettings records and the two JSON document forms, and
 * writes those documents to disk. Reading goes through Reader, which looks up members, checks
 * their JSON type and int range, and appends one path-qualified line to the caller's problem list
 * for each fault instead of throwing. readAllProfiles and readOneProfile fill only button records
 * the given profiles already hold, so those profiles decide which names count. The writers build
 * documents from the records using the same member names the readers look up.
 */
#include "keyboard/keyboard_config_json.h"

#include <limits>
#include <set>
#include <system_error>

#include "keyboard/config_files.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/json_read.h"

namespace qel::keyboard {
namespace {

// Integers are reported as "integer" rather than the library's "number". A float such as 1.5 still
// shows as "number", so the two can be told apart in a problem line.
std::string_view typeName(const Json& value) {
  if (value.is_number_integer()) return "integer";
  return value.type_name();
}

// Reads members of one document and notes every one of the wrong type.
class Reader {
 public:
  // Every problem found is appended to the caller's list through this reference, so the list must
  // outlive the reader.
  explicit Reader(ConfigProblems& problems) : problems_(problems) {}

  void wrongType(const std::string& where, std::string_view expected, const Json& found) {
    problems_.push_back(where + ": expected " + std::string(expected) + ", found " + std::string(typeName(found)));
  }
  void missing(const std::string& where) { problems_.push_back(where + ": missing"); }

  // Accepts only JSON integers that fit in int. An unsigned 3000000000 exceeds INT_MAX and yields
  // "3000000000 is out of range", while a float, string or boolean yields a wrong-type line.
  // Either way the nullopt lets the caller keep its previous value.
  std::optional<int> integer(const Json& value, const std::string& where) {
    if (value.is_number_integer()) {
      const bool fits = value.is_number_unsigned()
                            ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                            : value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                  value.get<std::int64_t>() <= std::numeric_limits<int>::max();
      // Reading through int64 is exact here because a fitting unsigned value is at most INT_MAX.
      if (fits) return static_cast<int>(value.get<std::int64_t>());
      problems_.push_back(where + ": " + value.dump() + " is out of range");
      return std::nullopt;
    }
    wrongType(where, "an integer", value);
    return std::nullopt;
  }

  // The member when it is present and of the wanted kind; null otherwise (a wrong kind is noted).
  const Json* member(const Json& parent, const char* key, const std::string& where, Json::value_t kind, bool required) {
    // An absent optional member is silent. The wrong-kind wording names only an object or an
    // array, the two kinds the callers here ask for.
    const auto found = parent.find(key);
    if (found == parent.end()) {
      if (required) missing(where);
      return nullptr;
    }
    if (found->type() != kind) {
      wrongType(where, kind == Json::value_t::object ? "an object" : "an array", *found);
      return nullptr;
    }
    return &*found;
  }

  std::optional<std::string> text(const Json& parent, const char* key, const std::string& where) {
    const auto found = parent.find(key);
    if (found == parent.end()) {
      missing(where);
      return std::nullopt;
    }
    if (!found->is_string()) {
      wrongType(where, "a string", *found);
      return std::nullopt;
    }
    return found->get<std::string>();
  }

  // A macro binding object {"grpGuid", "macGuid", memoryKey}; the memory id may be absent.
  std::optional<MacroRef> macro(const Json& value, const char* memoryKey, const MacroRef& previous,
                                const std::string& where) {
    if (!value.is_object()) {
      wrongType(where, "an object", value);
      return std::nullopt;
    }
    const auto group = text(value, "grpGuid", where + ".grpGuid");
    const auto macro = text(value, "macGuid", where + ".macGuid");
    // Both ids are looked up before either is checked, so a binding lacking both gets two problem
    // lines.
    if (!group || !macro) return std::nullopt;
    // The memory id starts from the previous binding's. A file that omits memoryKey therefore
    // keeps the id the key already had, while still replacing the group and macro ids.
    MacroRef ref{*group, *macro, previous.memoryId};
    if (const auto found = value.find(memoryKey); found != value.end()) {
      const auto id = integer(*found, where + "." + memoryKey);
      if (!id) return std::nullopt;
      ref.memoryId = *id;
    }
    return ref;
  }

  void mode(const Json& value, LedModeRecord& record, const std::string& where) {
    if (!value.is_object()) {
      wrongType(where, "an object", value);
      return;
    }
    // All colour slots are cleared first, so a slot the object lacks ends up zeroed rather than
    // keeping its earlier value. The four integer fields below instead keep theirs on any fault.
    record.colours = {};
    for (int k = 0; k < kColourSlots; ++k) {
      const std::string key = "ctrl_KBLed_Col" + std::to_string(k);
      const auto found = value.find(key);
      if (found == value.end()) continue;
      // An array longer than two is accepted and its extra elements are ignored. A shorter one, or
      // a non-array, is noted and its slot stays cleared.
      if (!found->is_array() || found->size() < 2) {
        wrongType(where + "." + key, "an array of two integers", *found);
        continue;
      }
      const auto flag = integer((*found)[0], where + "." + key + "[0]");
      const auto colour = integer((*found)[1], where + "." + key + "[1]");
      // The slot is set only when both integers read, so one bad element leaves the whole slot
      // cleared.
      if (flag && colour) record.colours[k] = {*flag, *colour};
    }
    // These four members are required: each absent one is reported as missing and leaves its field
    // unchanged.
    field(value, "brightnessvalue", record.brightness, where);
    field(value, "curselmode", record.selection, where);
    field(value, "directionsel", record.direction, where);
    field(value, "frequencyvalue", record.speed, where);
  }

 private:
  void field(const Json& object, const char* key, int& target, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) {
      missing(where + "." + key);
      return;
    }
    if (const auto value = integer(*found, where + "." + key)) target = *value;
  }

  ConfigProblems& problems_;
};

// Every reader starts here. A document that is not an object, or lacks an object "KBconfig",
// yields null after noting why, and the caller then reads nothing.
const Json* configObject(const Json& document, Reader& reader) {
  if (!document.is_object()) {
    reader.wrongType("document", "an object", document);
    return nullptr;
  }
  return reader.member(document, "KBconfig", "KBconfig", Json::value_t::object, true);
}

// Builds paths such as "KBconfig.KBled[2]" for problem lines.
std::string element(const std::string& where, std::size_t index) { return where + "[" + std::to_string(index) + "]"; }

// The name a button of a one-profile file has in the target profile.
std::string targetName(const std::string& name, int targetProfile) {
  // Only scroll-wheel controls are renamed for the target profile; any other name is used
  // unchanged.
  if (const auto control = scrollControlOf(name)) return scrollControlName(*control, targetProfile);
  return name;
}

Json modeObject(const LedModeRecord& record) {
  Json mode = Json::object();
  for (int k = 0; k < kColourSlots; ++k) {
    mode["ctrl_KBLed_Col" + std::to_string(k)] = Json::array({record.colours[k].flag, record.colours[k].colour});
  }
  mode["brightnessvalue"] = record.brightness;
  mode["curselmode"] = record.selection;
  mode["directionsel"] = record.direction;
  mode["frequencyvalue"] = record.speed;
  return mode;
}

Json macroObject(const MacroRef& ref, const char* memoryKey) {
  return Json{{"grpGuid", ref.groupId}, {"macGuid", ref.macroId}, {memoryKey, ref.memoryId}};
}

// A binding counts when MacroRef::empty() is false or a non-zero memory id is set. The one-profile
// writer omits keys without one; the all-profiles writer omits a name only when no profile has
// one.
bool hasMacro(const MacroRef& ref) { return !ref.empty() || ref.memoryId != 0; }

}  // namespace

// Unlike the readers, this step rejects the whole file. The problem text is whatever readJsonFile
// reports, with kMaxConfigBytes passed as its size limit.
std::optional<Json> loadConfigDocument(const std::filesystem::path& file, ConfigProblems& problems) {
  std::string error;
  auto document = readJsonFile(file, &error, kMaxConfigBytes);
  if (!document) {
    problems.push_back(error);
    return std::nullopt;
  }
  if (!document->is_object()) {
    problems.push_back("expected an object, found " + std::string(typeName(*document)));
    return std::nullopt;
  }
  return document;
}

bool isSingleProfileDocument(const Json& document) {
  if (!document.is_object()) return false;
  const auto found = document.find("SingleProfile");
  // Only the integer 1 counts. A string "1", the float 1.0, 0 or an absent member all mean the
  // all-profiles form.
  return found != document.end() && found->is_number_integer() && found->get<std::int64_t>() == 1;
}

void readAllProfiles(const Json& document, std::span<ProfileSettings> profiles, ConfigHeader& header,
                     ConfigProblems& problems) {
  Reader reader(problems);
  const Json* config = configObject(document, reader);
  if (!config) return;

  // Button codes: element p of each name's array goes to profile p. Values beyond the given
  // profiles, and names a profile lacks, are still type-checked so their faults are listed, but
  // nothing is stored.
  const auto readCodes = [&](const char* memberName, bool fnLayer) {
    const std::string where = std::string("KBconfig.") + memberName;
    const Json* keys = reader.member(*config, memberName, where, Json::value_t::object, false);
    if (!keys) return;
    for (const auto& [name, values] : keys->items()) {
      const std::string at = where + "." + name;
      if (!values.is_array()) {
        reader.wrongType(at, "an array", values);
        continue;
      }
      for (std::size_t p = 0; p < values.size(); ++p) {
        const auto code = reader.integer(values[p], element(at, p));
        if (!code || p >= profiles.size()) continue;
        const auto record = profiles[p].keys.find(name);
        if (record == profiles[p].keys.end()) continue;
        (fnLayer ? record->second.fnCode : record->second.normalCode) = *code;
      }
    }
  };
  readCodes("KBKey", false);
  readCodes("FnKey", true);

  // Bindings are parsed for every element even without a matching record, using an empty previous
  // binding, so their faults are listed too. Only a known button of an existing profile is
  // changed.
  for (const auto& [memberName, memoryKey, fnLayer] :
       {std::tuple{"KBKeyMacro", "MemMacId", false}, std::tuple{"FnKeyMacro", "FnMemMacId", true}}) {
    const std::string where = std::string("KBconfig.") + memberName;
    const Json* keys = reader.member(*config, memberName, where, Json::value_t::object, false);
    if (!keys) continue;
    for (const auto& [name, values] : keys->items()) {
      const std::string at = where + "." + name;
      if (!values.is_array()) {
        reader.wrongType(at, "an array", values);
        continue;
      }
      for (std::size_t p = 0; p < values.size(); ++p) {
        KeyRecord* record = nullptr;
        if (p < profiles.size()) {
          const auto found = profiles[p].keys.find(name);
          if (found != profiles[p].keys.end()) record = &found->second;
        }
        const MacroRef previous = record ? (fnLayer ? record->fnMacro : record->normalMacro) : MacroRef{};
        const auto ref = reader.macro(values[p], memoryKey, previous, element(at, p));
        if (ref && record) (fnLayer ? record->fnMacro : record->normalMacro) = *ref;
      }
    }
  }

  // Each profile's mode list is read into that profile, or into a scratch copy for profiles beyond
  // the span so their faults are still reported. Modes past kModeCount are ignored without a
  // problem.
  if (const Json* led = reader.member(*config, "KBled", "KBconfig.KBled", Json::value_t::array, false)) {
    for (std::size_t p = 0; p < led->size(); ++p) {
      const std::string at = element("KBconfig.KBled", p);
      const Json& modes = (*led)[p];
      if (!modes.is_array()) {
        reader.wrongType(at, "an array", modes);
        continue;
      }
      LedProfile scratch{};
      LedProfile& target = p < profiles.size() ? profiles[p].lighting : scratch;
      for (std::size_t m = 0; m < modes.size() && m < static_cast<std::size_t>(kModeCount); ++m) {
        reader.mode(modes[m], target[m], element(at, m));
      }
    }
  }

  // Both header values are optional. An absent one leaves its header field as it was; a bad value
  // sets it to nullopt after noting the fault.
  if (const Json* main = reader.member(*config, "KBmain", "KBconfig.KBmain", Json::value_t::object, false)) {
    if (const auto found = main->find("ver"); found != main->end()) {
      header.version = reader.integer(*found, "KBconfig.KBmain.ver");
    }
    if (const auto found = main->find("curporfile"); found != main->end()) {
      header.currentProfile = reader.integer(*found, "KBconfig.KBmain.curporfile");
    }
  }
}

// Reads like readAllProfiles, but each member holds one value per button. Names are first passed
// through targetName, so a scroll control named for another profile is looked up under the target
// profile's name.
void readOneProfile(const Json& document, ProfileSettings& profile, int targetProfile, ConfigProblems& problems) {
  Reader reader(problems);
  const Json* config = configObject(document, reader);
  if (!config) return;

  for (const auto& [memberName, fnLayer] : {std::pair{"KBKey", false}, std::pair{"FnKey", true}}) {
    const std::string where = std::string("KBconfig.") + memberName;
    const Json* keys = reader.member(*config, memberName, where, Json::value_t::object, false);
    if (!keys) continue;
    for (const auto& [name, value] : keys->items()) {
      // The code is read before the name is looked up, so a bad value of an unknown button is
      // still noted.
      const auto code = reader.integer(value, where + "." + name);
      const auto record = profile.keys.find(targetName(name, targetProfile));
      if (!code || record == profile.keys.end()) continue;
      (fnLayer ? record->second.fnCode : record->second.normalCode) = *code;
    }
  }

  for (const auto& [memberName, memoryKey, fnLayer] :
       {std::tuple{"KBKeyMacro", "MemMacId", false}, std::tuple{"FnKeyMacro", "FnMemMacId", true}}) {
    const std::string where = std::string("KBconfig.") + memberName;
    const Json* keys = reader.member(*config, memberName, where, Json::value_t::object, false);
    if (!keys) continue;
    for (const auto& [name, value] : keys->items()) {
      const auto record = profile.keys.find(targetName(name, targetProfile));
      const bool known = record != profile.keys.end();
      const MacroRef previous = known ? (fnLayer ? record->second.fnMacro : record->second.normalMacro) : MacroRef{};
      const auto ref = reader.macro(value, memoryKey, previous, where + "." + name);
      if (ref && known) (fnLayer ? record->second.fnMacro : record->second.normalMacro) = *ref;
    }
  }

  if (const Json* modes = reader.member(*config, "KBled", "KBconfig.KBled", Json::value_t::array, false)) {
    // Modes past kModeCount are ignored. A shorter list leaves the profile's remaining modes as
    // they were.
    for (std::size_t m = 0; m < modes->size() && m < static_cast<std::size_t>(kModeCount); ++m) {
      reader.mode((*modes)[m], profile.lighting[m], element("KBconfig.KBled", m));
    }
  }
}

// Writes every key's normal and Fn code, but macro bindings only where hasMacro holds. "KBmain"
// carries only the current profile, and "SingleProfile": 1 marks the form.
Json oneProfileDocument(const ProfileSettings& profile, int currentProfile) {
  Json keys = Json::object();
  Json fnKeys = Json::object();
  Json macros = Json::object();
  Json fnMacros = Json::object();
  for (const auto& [name, record] : profile.keys) {
    keys[name] = record.normalCode;
    fnKeys[name] = record.fnCode;
    if (hasMacro(record.normalMacro)) macros[name] = macroObject(record.normalMacro, "MemMacId");
    if (hasMacro(record.fnMacro)) fnMacros[name] = macroObject(record.fnMacro, "FnMemMacId");
  }
  Json led = Json::array();
  for (const auto& mode : profile.lighting) led.push_back(modeObject(mode));
  Json config = {{"KBKey", std::move(keys)},        {"FnKey", std::move(fnKeys)},
                 {"KBKeyMacro", std::move(macros)}, {"FnKeyMacro", std::move(fnMacros)},
                 {"KBled", std::move(led)},         {"KBmain", {{"curporfile", currentProfile}}}};
  return Json{{"SingleProfile", 1}, {"KBconfig", std::move(config)}};
}

Json allProfilesDocument(std::span<const ProfileSettings> profiles, int version, int currentProfile) {
  // The set merges and sorts the button names of all profiles, so each name appears once. Every
  // array then has one element per profile in span order: three profiles give three-element arrays
  // even when a name exists in only one.
  std::set<std::string> names;
  for (const auto& profile : profiles) {
    for (const auto& [name, record] : profile.keys) names.insert(name);
  }
  Json keys = Json::object();
  Json fnKeys = Json::object();
  Json macros = Json::object();
  Json fnMacros = Json::object();
  for (const auto& name : names) {
    Json normal = Json::array();
    Json fn = Json::array();
    Json normalMacro = Json::array();
    Json fnMacro = Json::array();
    bool anyMacro = false;
    bool anyFnMacro = false;
    for (const auto& profile : profiles) {
      const auto found = profile.keys.find(name);
      // A profile lacking the name contributes the values of a default-constructed KeyRecord.
      const KeyRecord record = found != profile.keys.end() ? found->second : KeyRecord{};
      normal.push_back(record.normalCode);
      fn.push_back(record.fnCode);
      normalMacro.push_back(macroObject(record.normalMacro, "MemMacId"));
      fnMacro.push_back(macroObject(record.fnMacro, "FnMemMacId"));
      anyMacro = anyMacro || hasMacro(record.normalMacro);
      anyFnMacro = anyFnMacro || hasMacro(record.fnMacro);
    }
    keys[name] = std::move(normal);
    fnKeys[name] = std::move(fn);
    // Once any profile binds a macro to the name, the full array is written, including the other
    // profiles' empty bindings. This keeps element positions aligned with profiles.
    if (anyMacro) macros[name] = std::move(normalMacro);
    if (anyFnMacro) fnMacros[name] = std::move(fnMacro);
  }
  Json led = Json::array();
  for (const auto& profile : profiles) {
    Json modes = Json::array();
    for (const auto& mode : profile.lighting) modes.push_back(modeObject(mode));
    led.push_back(std::move(modes));
  }
  Json config = {{"KBKey", std::move(keys)},        {"FnKey", std::move(fnKeys)},
                 {"KBKeyMacro", std::move(macros)}, {"FnKeyMacro", std::move(fnMacros)},
                 {"KBled", std::move(led)},         {"KBmain", {{"ver", version}, {"curporfile", currentProfile}}}};
  // No "SingleProfile" member is written here; a caller that needs it adds it.
  return Json{{"KBconfig", std::move(config)}};
}

bool writeConfigDocument(const std::filesystem::path& file, const Json& document) {
  std::string error;
  // Indent is 4, non-ASCII text is kept as UTF-8, and invalid UTF-8 is replaced rather than making
  // dump throw. A failed write is only logged and reported through the false return.
  if (writeFileAtomically(file, document.dump(4, ' ', false, Json::error_handler_t::replace), &error)) return true;
  debugLog("keyboard configuration: cannot write " + file.string() + ": " + error);
  return false;
}

}  // namespace qel::keyboard
