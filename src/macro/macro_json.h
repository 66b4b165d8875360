#pragma once
// The JSON form of groups, macros and event blocks in the macro file, both ways.
// The readers are lenient where nothing is lost (arrays shorter than 500 read as
// zeros, a "num" above 500 is clamped) and report every member that is missing or
// of the wrong type, reading it as empty or zero; the caller decides what follows.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "macro/macro_record.h"

namespace qel::macro {

using Json = nlohmann::json;

// One line per member that could not be read, e.g.
// "MacroGrpInfo[2].MacroInfo[0].MacroName: expected an array of UTF-16 code units, found string".
using ReadProblems = std::vector<std::string>;

// Reads a group object (which must be an object) with its macros; entries of
// "MacroInfo" that are not objects are reported and skipped. Adds "ForbidView" as
// the number 0 to the group and its macros where it is missing.
MacroGroup readGroup(Json& object, const std::string& where, ReadProblems& problems);
MacroRecord readMacro(Json& object, const std::string& where, ReadProblems& problems);
MacroData readMacroData(const Json& object, const std::string& where, ReadProblems& problems);

// "GrpName", "MacroName", "BindDeviceName": the UTF-16 code units as numbers.
Json nameToJson(std::u16string_view name);
// nullopt unless value is an array of numbers.
std::optional<std::u16string> nameFromJson(const Json& value);

// All fourteen keys of "macData"; the four arrays always hold 500 entries.
Json macroDataToJson(const MacroData& data);
// "BindKeysInfo": one entry per device, in map order.
Json bindingsToJson(const BindingMap& bindings);

// The keys a macro edit rewrites: "MacroName", "MacroGuid", "ForbidView" (boolean), "macData".
void writeMacroKeys(Json& object, const MacroRecord& record);
// "BindKeys" and "BindKeysInfo".
void writeBindingKeys(Json& object, const MacroRecord& record);
// "GrpName", "GrpGuid", "ForbidView" (boolean).
void writeGroupKeys(Json& object, const MacroGroup& group);

// A group object with "GrpName", "GrpGuid" and "ForbidView" only (macros are added one by one).
Json newGroupObject(const MacroGroup& group);
// A macro object with every key.
Json newMacroObject(const MacroRecord& record);

// The text of a file: indentation 4 down to the file's own depth and one line below
// it, keys in sorted order (as objects hold them), invalid UTF-8 replaced. sizeHint (the size of the last dump) saves
// the string's regrowth, which costs a large file as much again as the dump itself.
std::string dumpFile(const Json& tree, std::size_t sizeHint = 0);

// The type name used in problem lines ("string", "array", ...).
std::string_view jsonTypeName(const Json& value);

}  // namespace qel::macro
