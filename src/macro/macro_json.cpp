/*
 * Converts between the macro file's JSON tree and the group, macro and event-block records, in
 * both directions. Reading walks group, macros, then each macro's bindings and event block,
 * building a dotted "where" path that prefixes every problem line; a missing or mistyped member is
 * reported and read as empty or zero, and reading carries on. numberBits is the one conversion for
 * every numeric member, so all members accept integers, floats and booleans alike. The write
 * functions set keys on an object the caller already holds, so members this code does not know
 * stay in the tree. readGroup and readMacro take a mutable object because readHidden inserts a
 * missing "ForbidView".
 */
#include "macro/macro_json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/debug_log.h"
#include "platform/json_write.h"

namespace qel::macro {
namespace {

// Any JSON number or boolean as the bits a cast to an unsigned type would keep;
// nullopt for every other type.
std::optional<std::uint64_t> numberBits(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_unsigned:
      return value.get<std::uint64_t>();
    case Json::value_t::number_integer:
      // A negative integer wraps: -1 becomes all ones, which a later cast to uint8_t reads as 255.
      return static_cast<std::uint64_t>(value.get<std::int64_t>());
    case Json::value_t::number_float: {
      const double d = value.get<double>();
      // NaN and infinities read as 0.
      if (!std::isfinite(d)) return 0;
      // 2^63 is exact as a double; the largest int64 is not (it rounds up to 2^63).
      constexpr double kTwoTo63 = 9223372036854775808.0;
      // Out-of-range doubles are clamped before the cast, because converting them straight to
      // int64_t is undefined behaviour.
      if (d >= kTwoTo63) return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
      if (d < -kTwoTo63) return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min());
      // In-range values truncate toward zero: 3.7 gives 3, and -1.5 gives -1, which then wraps
      // like a negative integer.
      return static_cast<std::uint64_t>(static_cast<std::int64_t>(d));
    }
    case Json::value_t::boolean:
      return value.get<bool>() ? 1 : 0;
    default:
      return std::nullopt;
  }
}

void report(ReadProblems& problems, const std::string& where, std::string_view key, std::string_view what) {
  // E.g. "MacroGrpInfo[2].MacroName: missing".
  problems.push_back(where + "." + std::string(key) + ": " + std::string(what));
}

void reportType(ReadProblems& problems, const std::string& where, std::string_view key, std::string_view expected,
                const Json& found) {
  report(problems, where, key, "expected " + std::string(expected) + ", found " + std::string(jsonTypeName(found)));
}

// A required scalar number.
template <typename T>
T readNumber(const Json& object, const char* key, const std::string& where, ReadProblems& problems) {
  const auto it = object.find(key);
  if (it == object.end()) {
    report(problems, where, key, "missing");
    return 0;
  }
  const auto bits = numberBits(*it);
  if (!bits) {
    reportType(problems, where, key, "a number", *it);
    return 0;
  }
  // The cast keeps only the low bits of T: 300 read as uint8_t becomes 44.
  return static_cast<T>(*bits);
}

// A required string.
std::string readString(const Json& object, const char* key, const std::string& where, ReadProblems& problems) {
  const auto it = object.find(key);
  if (it == object.end()) {
    report(problems, where, key, "missing");
    return {};
  }
  // A number is not turned into a string; it is reported and read as empty.
  if (!it->is_string()) {
    reportType(problems, where, key, "a string", *it);
    return {};
  }
  return it->get<std::string>();
}

// A required name of UTF-16 code units.
std::u16string readName(const Json& object, const char* key, const std::string& where, ReadProblems& problems) {
  const auto it = object.find(key);
  if (it == object.end()) {
    report(problems, where, key, "missing");
    return {};
  }
  auto name = nameFromJson(*it);
  if (!name) {
    // Separates an array holding something other than numbers from a member of another type, so
    // the problem line says which it was.
    report(problems, where, key,
           "expected an array of UTF-16 code units, found " +
               (it->is_array() ? std::string("an array with other members") : std::string(jsonTypeName(*it))));
    return {};
  }
  return std::move(*name);
}

// "ForbidView": a boolean or a number; added to the tree as the number 0 when missing.
bool readHidden(Json& object, const std::string& where, ReadProblems& problems) {
  const auto it = object.find("ForbidView");
  if (it == object.end()) {
    // Writing the default into the tree makes the next dump carry the key; it is written as the
    // number 0, while writeMacroKeys and writeGroupKeys write a boolean.
    object["ForbidView"] = 0;
    return false;
  }
  const auto bits = numberBits(*it);
  if (!bits) {
    reportType(problems, where, "ForbidView", "a boolean or a number", *it);
    return false;
  }
  // Any non-zero value, such as 2 or true, hides the item.
  return *bits != 0;
}

// One of the 500-entry arrays of "macData". Missing or short arrays leave zeros; the
// first bad entry is reported.
template <typename Store>
void readArray(const Json& object, const char* key, const std::string& where, ReadProblems& problems, Store store) {
  const auto it = object.find(key);
  if (it == object.end()) return;
  if (!it->is_array()) {
    reportType(problems, where, key, "an array", *it);
    return;
  }
  // Entries past 500 are ignored without a report.
  const std::size_t count = std::min(it->size(), kMaxEvents);
  bool reported = false;
  for (std::size_t i = 0; i < count; ++i) {
    // Later good entries are still stored after a bad one; the bad one stays 0, and only the first
    // is reported.
    if (!store(i, (*it)[i]) && !reported) {
      reportType(problems, where, std::string(key) + "[" + std::to_string(i) + "]", "a number", (*it)[i]);
      reported = true;
    }
  }
}

BindingMap readBindings(const Json& info, const std::string& where, ReadProblems& problems) {
  BindingMap bindings;
  if (!info.is_array()) {
    reportType(problems, where, "BindKeysInfo", "an array", info);
    return bindings;
  }
  for (std::size_t d = 0; d < info.size(); ++d) {
    const Json& device = info[d];
    const std::string deviceWhere = where + ".BindKeysInfo[" + std::to_string(d) + "]";
    if (!device.is_object()) {
      problems.push_back(deviceWhere + ": expected an object, found " + std::string(jsonTypeName(device)));
      continue;
    }
    // The map entry is created before "BindKeysData" is checked, so a device with missing data
    // still appears with no keys. A missing device name reads as empty, and devices with the same
    // name share one entry, their keys appended in file order.
    auto& keys = bindings[readName(device, "BindDeviceName", deviceWhere, problems)];
    const auto data = device.find("BindKeysData");
    if (data == device.end()) {
      report(problems, deviceWhere, "BindKeysData", "missing");
      continue;
    }
    if (!data->is_array()) {
      reportType(problems, deviceWhere, "BindKeysData", "an array", *data);
      continue;
    }
    for (std::size_t k = 0; k < data->size(); ++k) {
      const Json& key = (*data)[k];
      const std::string keyWhere = deviceWhere + ".BindKeysData[" + std::to_string(k) + "]";
      if (!key.is_object()) {
        problems.push_back(keyWhere + ": expected an object, found " + std::string(jsonTypeName(key)));
        continue;
      }
      KeyBinding binding;
      // A missing "Config" or "KeyName" is reported, and the binding is kept with an empty string.
      binding.config = readString(key, "Config", keyWhere, problems);
      binding.keyName = readString(key, "KeyName", keyWhere, problems);
      keys.push_back(std::move(binding));
    }
  }
  return bindings;
}

template <typename Array>
Json arrayToJson(const Array& values) {
  Json::array_t out;
  out.reserve(values.size());
  for (const auto v : values) out.emplace_back(v);
  return Json(std::move(out));
}

}  // namespace

std::string_view jsonTypeName(const Json& value) { return value.type_name(); }

std::string dumpFile(const Json& tree, std::size_t sizeHint) {
  // The file's own members nest eight levels deep (down to an event's extra values);
  // anything deeper is a member the program does not know and goes on one line.
  constexpr int kIndentedLevels = 8;
  return printJson(tree, kIndentedLevels, sizeHint);
}

std::optional<std::u16string> nameFromJson(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::u16string name;
  name.reserve(value.size());
  for (const auto& unit : value) {
    // Checking is_number first rejects booleans, which numberBits would accept, and guarantees
    // *bits is set below; the cast keeps the low 16 bits, so 65601 becomes 65.
    if (!unit.is_number()) return std::nullopt;
    const auto bits = numberBits(unit);
    name.push_back(static_cast<char16_t>(*bits));
  }
  return name;
}

Json nameToJson(std::u16string_view name) {
  Json::array_t out;
  out.reserve(name.size());
  // Written as unsigned so a unit such as 0xD83D appears as 55357, which nameFromJson reads back
  // unchanged.
  for (const char16_t unit : name) out.emplace_back(static_cast<unsigned>(unit));
  return Json(std::move(out));
}

MacroData readMacroData(const Json& object, const std::string& where, ReadProblems& problems) {
  MacroData data;
  data.rptType = readNumber<std::uint8_t>(object, "rptType", where, problems);
  data.macRpt = readNumber<std::uint16_t>(object, "macRpt", where, problems);
  // Read at 64 bits so an oversized count is seen and logged before the clamp; read as uint16_t,
  // 70000 would wrap to 4464 and pass unnoticed.
  const auto num = readNumber<std::uint64_t>(object, "num", where, problems);
  if (num > kMaxEvents) debugLog("macro file: " + where + ".num " + std::to_string(num) + " is above 500, using 500");
  data.num = static_cast<std::uint16_t>(std::min<std::uint64_t>(num, kMaxEvents));
  // The counters and lighting steps are not read: the editing operations rebuild them.

  const auto into8 = [](auto& target) {
    return [&target](std::size_t i, const Json& v) {
      const auto bits = numberBits(v);
      if (bits) target[i] = static_cast<std::uint8_t>(*bits);
      return bits.has_value();
    };
  };
  readArray(object, "macSta", where, problems, into8(data.macSta));
  readArray(object, "macVal", where, problems, into8(data.macVal));
  readArray(object, "macDly", where, problems, [&data](std::size_t i, const Json& v) {
    const auto bits = numberBits(v);
    // Delays keep their low 32 bits.
    if (bits) data.macDly[i] = static_cast<std::uint32_t>(*bits);
    return bits.has_value();
  });

  const auto ext = object.find("extVal");
  if (ext != object.end()) {
    if (!ext->is_array()) {
      reportType(problems, where, "extVal", "an array", *ext);
    } else {
      const std::size_t count = std::min(ext->size(), kMaxEvents);
      bool reported = false;
      for (std::size_t i = 0; i < count; ++i) {
        const Json& pair = (*ext)[i];
        bool ok = pair.is_array();
        // A pair that is not an array is bad; one shorter than two leaves the rest at 0 unreported
        // ([5] gives 5 and 0), members past the second are ignored, and the loop stops at the
        // first non-number.
        for (std::size_t k = 0; ok && k < 2 && k < pair.size(); ++k) {
          const auto bits = numberBits(pair[k]);
          ok = bits.has_value();
          if (ok) data.extVal[i][k] = static_cast<std::uint16_t>(*bits);
        }
        if (!ok && !reported) {
          reportType(problems, where, "extVal[" + std::to_string(i) + "]", "an array of two numbers", pair);
          reported = true;
        }
      }
    }
  }
  return data;
}

MacroRecord readMacro(Json& object, const std::string& where, ReadProblems& problems) {
  MacroRecord record;
  record.guid = readString(object, "MacroGuid", where, problems);
  record.hidden = readHidden(object, where, problems);
  record.name = readName(object, "MacroName", where, problems);
  // Optional: a missing "BindKeys" leaves bindCount at 0 without a report.
  if (const auto it = object.find("BindKeys"); it != object.end()) {
    const auto bits = numberBits(*it);
    if (bits) {
      record.bindCount = static_cast<std::int32_t>(*bits);
    } else {
      reportType(problems, where, "BindKeys", "a number", *it);
    }
  }
  if (const auto it = object.find("BindKeysInfo"); it != object.end()) {
    record.bindings = readBindings(*it, where, problems);
  }
  const auto data = object.find("macData");
  if (data == object.end()) {
    report(problems, where, "macData", "missing");
  } else if (!data->is_object()) {
    reportType(problems, where, "macData", "an object", *data);
  } else {
    // The path gains ".macData" so event-block problems read like "…MacroInfo[0].macData.num:
    // missing".
    record.data = readMacroData(*data, where + ".macData", problems);
  }
  return record;
}

MacroGroup readGroup(Json& object, const std::string& where, ReadProblems& problems) {
  MacroGroup group;
  group.name = readName(object, "GrpName", where, problems);
  group.guid = readString(object, "GrpGuid", where, problems);
  group.hidden = readHidden(object, where, problems);
  const auto info = object.find("MacroInfo");
  // A group without "MacroInfo" is read as having no macros, without a report.
  if (info == object.end()) return group;
  if (!info->is_array()) {
    reportType(problems, where, "MacroInfo", "an array", *info);
    return group;
  }
  group.macros.reserve(info->size());
  for (std::size_t m = 0; m < info->size(); ++m) {
    // Non-const because readMacro may add "ForbidView" to the macro object.
    Json& macro = (*info)[m];
    const std::string macroWhere = where + ".MacroInfo[" + std::to_string(m) + "]";
    if (!macro.is_object()) {
      problems.push_back(macroWhere + ": expected an object, found " + std::string(jsonTypeName(macro)));
      continue;
    }
    // Skipped entries leave no gap, so after one the position in group.macros differs from the
    // JSON index.
    group.macros.push_back(readMacro(macro, macroWhere, problems));
  }
  return group;
}

Json macroDataToJson(const MacroData& data) {
  Json out = Json::object();
  // The counters and YStep fields are written even though readMacroData does not read them back.
  out["rptType"] = data.rptType;
  out["macRpt"] = data.macRpt;
  out["num"] = data.num;
  out["numXY"] = data.numXY;
  out["numWhl"] = data.numWhl;
  out["numCpi"] = data.numCpi;
  out["numMedia"] = data.numMedia;
  out["numLed"] = data.numLed;
  out["YStepEn"] = data.YStepEn;
  out["YStep"] = data.YStep;
  out["macSta"] = arrayToJson(data.macSta);
  out["macVal"] = arrayToJson(data.macVal);
  out["macDly"] = arrayToJson(data.macDly);
  Json::array_t ext;
  ext.reserve(kMaxEvents);
  for (const auto& pair : data.extVal) ext.emplace_back(Json::array_t{Json(pair[0]), Json(pair[1])});
  out["extVal"] = std::move(ext);
  return out;
}

Json bindingsToJson(const BindingMap& bindings) {
  Json::array_t out;
  out.reserve(bindings.size());
  for (const auto& [device, keys] : bindings) {
    Json::array_t data;
    data.reserve(keys.size());
    // The brace list of key-value pairs builds a JSON object, not an array.
    for (const auto& key : keys) data.push_back(Json{{"Config", key.config}, {"KeyName", key.keyName}});
    out.push_back(Json{{"BindDeviceName", nameToJson(device)}, {"BindKeysData", std::move(data)}});
  }
  return Json(std::move(out));
}

void writeMacroKeys(Json& object, const MacroRecord& record) {
  object["MacroName"] = nameToJson(record.name);
  object["MacroGuid"] = record.guid;
  object["ForbidView"] = record.hidden;
  object["macData"] = macroDataToJson(record.data);
}

void writeBindingKeys(Json& object, const MacroRecord& record) {
  // bindCount is written as stored; it is not derived from the size of the bindings map.
  object["BindKeys"] = record.bindCount;
  object["BindKeysInfo"] = bindingsToJson(record.bindings);
}

void writeGroupKeys(Json& object, const MacroGroup& group) {
  object["GrpName"] = nameToJson(group.name);
  object["GrpGuid"] = group.guid;
  object["ForbidView"] = group.hidden;
}

// The object has no "MacroInfo"; readGroup reads that as a group with no macros.
Json newGroupObject(const MacroGroup& group) {
  Json object = Json::object();
  writeGroupKeys(object, group);
  return object;
}

Json newMacroObject(const MacroRecord& record) {
  Json object = Json::object();
  writeMacroKeys(object, record);
  writeBindingKeys(object, record);
  return object;
}

}  // namespace qel::macro
