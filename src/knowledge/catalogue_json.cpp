/*
 * Turns the catalogue's JSON text into DeviceEntry records and lists vendor/product pairs claimed
 * more than once. parseCatalogueJson parses the text, requires an object holding an "NDevice"
 * array, and hands each object element to readEntry. readEntry uses an EntryReader to copy each
 * known key into its field; a member of the wrong type keeps the field's default and adds a line
 * to the shared problems vector. Each entry then passes pathsStayInRes, which drops the whole
 * entry when its folder or any picture name fails staysInsideFolder. duplicateDeviceIds works
 * separately on the finished list.
 */
#include "knowledge/catalogue_json.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "platform/contained_path.h"
#include "platform/json_read.h"
#include "platform/text.h"

namespace qel {
namespace {

using nlohmann::json;

// Converts any JSON number to int32 or nullopt, checking unsigned, signed and floating values
// separately: 4294967295 gives nullopt, -3.7 gives -3, and a string or null gives nullopt.
std::optional<std::int32_t> toInt32(const json& value) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // The unsigned case comes first, so the signed branch below sees only values stored as signed.
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(kMax)) return std::nullopt;
    return static_cast<std::int32_t>(v);
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v < kMin || v > kMax) return std::nullopt;
    return static_cast<std::int32_t>(v);
  }
  if (value.is_number_float()) {
    // Truncation toward zero happens before the range check, so 2147483647.9 is accepted as
    // 2147483647; NaN and infinities are refused by isfinite.
    const double v = std::trunc(value.get<double>());
    if (!std::isfinite(v) || v < kMin || v > kMax) return std::nullopt;
    return static_cast<std::int32_t>(v);
  }
  return std::nullopt;
}

// Prints at least four upper-case digits after "0x", e.g. 0x1A gives "0x001A"; the 16-byte buffer
// holds the widest value, "0xFFFFFFFF", with its terminator.
std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// Reads the members of one device object into an entry, noting what it must skip.
class EntryReader {
 public:
  // The prefix is built once per element so every skip line names its index, e.g. "Ndevice.json:
  // NDevice[2].Width is not a 32-bit integer; ignored". The reader keeps references to the object
  // and the problem list, so it must not outlive either.
  EntryReader(const json& object, std::size_t index, std::vector<std::string>& problems)
      : object_(object), where_("Ndevice.json: NDevice[" + std::to_string(index) + "]"), problems_(problems) {}

  // An absent key leaves the field as it is with no problem line; only a present member that does
  // not fit is reported.
  void integer(const char* key, std::int32_t& field) {
    if (const json* member = find(key)) {
      if (const auto value = toInt32(*member))
        field = *value;
      else
        skip(key, "is not a 32-bit integer");
    }
  }

  void text(const char* key, std::string& field) {
    if (const json* member = find(key)) {
      if (member->is_string())
        field = member->get<std::string>();
      else
        skip(key, "is not a string");
    }
  }

  // Hexadecimal ids separated by ","; empty fields are ignored, bad ones skipped.
  void hexList(const char* key, std::vector<std::uint32_t>& field) {
    // An absent key leaves the list empty, and a non-string has already been reported by text();
    // blank-only items are passed over without a problem line.
    std::string list;
    text(key, list);
    for (const auto& item : splitFields(list)) {
      if (trimBlanks(item).empty()) continue;
      if (const auto id = parseHex(item))
        field.push_back(*id);
      else
        skip(key, "holds \"" + item + "\", which is not hexadecimal");
    }
  }

  // Reads one id rather than a list; on any failure the field keeps its earlier value.
  void hexValue(const char* key, std::uint32_t& field) {
    const json* member = find(key);
    if (!member) return;
    if (!member->is_string()) return skip(key, "is not a string");
    if (const auto id = parseHex(member->get_ref<const std::string&>()))
      field = *id;
    else
      skip(key, "is not hexadecimal");
  }

  // An absent or non-string key adds no names; empty fields between separators are dropped.
  void names(const char* key, std::vector<std::string>& field) {
    std::string list;
    text(key, list);
    for (auto& name : splitFields(list))
      if (!name.empty()) field.push_back(std::move(name));
  }

  void padding(const char* key, std::array<std::int32_t, 4>& field) {
    const json* member = find(key);
    if (!member) return;
    // Exactly four elements are required, and they are collected into a temporary first, so one
    // bad element leaves the whole field at its default rather than half-written.
    if (!member->is_array() || member->size() != field.size()) return skip(key, "is not an array of 4 numbers");
    std::array<std::int32_t, 4> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
      const auto value = toInt32((*member)[i]);
      if (!value) return skip(key, "is not an array of 4 numbers");
      values[i] = *value;
    }
    field = values;
  }

 private:
  // The returned pointer points into object_ and is valid only while that JSON value lives.
  const json* find(const char* key) const {
    const auto found = object_.find(key);
    return found == object_.end() ? nullptr : &*found;
  }
  void skip(const char* key, const std::string& why) {
    problems_.push_back(where_ + "." + key + " " + why + "; ignored");
  }

  const json& object_;
  std::string where_;
  std::vector<std::string>& problems_;
};

// Keys are looked up by their exact spelling; absent ones keep DeviceEntry's defaults (width and
// height 100, devCmpStr 1), and the runtime fields are not touched.
DeviceEntry readEntry(const json& object, std::size_t index, std::vector<std::string>& problems) {
  DeviceEntry entry;
  EntryReader reader(object, index, problems);
  reader.integer("DevType", entry.devType);
  reader.hexValue("Pid", entry.pid);
  reader.hexList("Vid", entry.vids);
  reader.integer("isUSB", entry.isUsb);
  reader.names("DevName", entry.devNames);
  reader.text("UITextName", entry.uiTextName);
  reader.text("NormalImage", entry.normalImage);
  reader.text("HotImage", entry.hotImage);
  reader.text("PushedImage", entry.pushedImage);
  reader.text("DevFolder", entry.devFolder);
  reader.text("DevTypeString", entry.devTypeString);
  reader.integer("Width", entry.width);
  reader.integer("Height", entry.height);
  reader.padding("Padding", entry.padding);
  reader.integer("DevCmpStr", entry.devCmpStr);
  reader.integer("DevNO", entry.devNo);
  return entry;
}

// The entry's folder and pictures are joined to "res/": one that would lead elsewhere
// makes the whole entry unusable, so the device shows as unsupported and nothing
// outside "res/" is read or written for it.
bool pathsStayInRes(const DeviceEntry& entry, std::size_t index, std::vector<std::string>& problems) {
  // The first key that leaves "res/" ends the check, so an entry adds at most one such line.
  const std::pair<const char*, const std::string*> paths[] = {{"DevFolder", &entry.devFolder},
                                                              {"NormalImage", &entry.normalImage},
                                                              {"HotImage", &entry.hotImage},
                                                              {"PushedImage", &entry.pushedImage}};
  for (const auto& [key, value] : paths) {
    if (staysInsideFolder(*value)) continue;
    problems.push_back("Ndevice.json: NDevice[" + std::to_string(index) + "]." + key + " \"" + *value +
                       "\" leaves res/; entry skipped");
    return false;
  }
  return true;
}

}  // namespace

std::vector<DeviceEntry> parseCatalogueJson(std::string_view text, std::vector<std::string>& problems) {
  std::vector<DeviceEntry> entries;
  std::string error;
  const auto parsed = parseJson(text, &error);
  if (!parsed) {
    problems.push_back("Ndevice.json: not valid JSON (" + error + ")");
    return entries;
  }
  const auto& document = *parsed;
  const auto list = document.is_object() ? document.find("NDevice") : document.end();
  if (!document.is_object() || list == document.end() || !list->is_array()) {
    problems.push_back("Ndevice.json: no \"NDevice\" array");
    return entries;
  }
  // Indices count every array element, skipped ones included, so the numbers in problem lines
  // match positions in the file.
  for (std::size_t i = 0; i < list->size(); ++i) {
    const auto& element = (*list)[i];
    if (!element.is_object()) {
      problems.push_back("Ndevice.json: NDevice[" + std::to_string(i) + "] is not an object; skipped");
      continue;
    }
    auto entry = readEntry(element, i, problems);
    // Path checking comes after reading, so a dropped entry's member problems are still reported
    // alongside the reason it was skipped.
    if (pathsStayInRes(entry, i, problems)) entries.push_back(std::move(entry));
  }
  return entries;
}

// Maps each (vendor, product) pair to the first entry claiming it. If entries 0 and 3 both list
// vendor 0x1234 with product 0x5678, the line reads "vendor 0x1234 product 0x5678 in entries 0 and
// 3"; a further claimant at 5 gives "0 and 5". An entry with no vendors claims nothing.
std::vector<std::string> duplicateDeviceIds(const std::vector<DeviceEntry>& entries) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> firstClaim;
  std::vector<std::string> duplicates;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (const auto vid : entries[i].vids) {
      const auto [at, inserted] = firstClaim.emplace(std::make_pair(vid, entries[i].pid), i);
      if (!inserted)
        duplicates.push_back("vendor " + hex(vid) + " product " + hex(entries[i].pid) + " in entries " +
                             std::to_string(at->second) + " and " + std::to_string(i));
    }
  }
  return duplicates;
}

}  // namespace qel
