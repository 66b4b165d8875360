/*
 * Parses a layout description JSON text into a container record and one attribute record per
 * control of a known type, in file order. parseLayoutDescription marks the result partial at the
 * start. It reads "Containerinfo", then each "Controlinfo" object through makeControlAttributes
 * and that record's virtual read, and marks the result complete only when every object was read. A
 * JSON exception on the way keeps what was read and stores its message. readLayoutDescription
 * reads the file first, leaving the status missingFile when it cannot, and reports any layout that
 * ended incomplete.
 */
#include "app/layout_description.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/file_notices.h"
#include "platform/json_read.h"
#include "platform/text.h"

namespace qel {
namespace {

// The size limit handed to readFile, 4 MiB.
constexpr std::size_t kMaxLayoutBytes = 4u * 1024u * 1024u;

// "visible" as text: a text member as it is, any other value as its JSON form.
std::string asText(const nlohmann::json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// A position or size: a number that fits an int (a fraction is cut, as the library's
// own conversion does). A number beyond that is refused like a member of a wrong
// type, since converting it is undefined.
int dimension(const nlohmann::json& value) {
  // Only numbers are range-checked here; a string or other type reaches get<int>, which throws a
  // type_error itself.
  if (value.is_number()) {
    const double number = value.get<double>();
    // The bounds are min-1 and max+1, both exclusive, so a fraction just inside still passes:
    // -2147483648.5 is accepted and cut to the minimum, while 2147483648.0 is refused. A NaN fails
    // both comparisons and is refused through the negation.
    if (!(number > static_cast<double>(std::numeric_limits<int>::min()) - 1.0 &&
          number < static_cast<double>(std::numeric_limits<int>::max()) + 1.0)) {
      throw nlohmann::json::out_of_range::create(406, "number " + value.dump() + " is out of range", &value);
    }
  }
  return value.get<int>();
}

// x + width (or y + height) when the sum fits an int.
int farEdge(const nlohmann::json& values, int start, int extent) {
  // The sum is formed in 64 bits so it cannot wrap: x 2147483000 with width 1000 gives 2147484000,
  // beyond the int maximum, and throws instead of turning negative.
  const std::int64_t edge = std::int64_t{start} + extent;
  if (edge < std::numeric_limits<int>::min() || edge > std::numeric_limits<int>::max()) {
    throw nlohmann::json::out_of_range::create(406, "position " + values.dump() + " is out of range", &values);
  }
  return static_cast<int>(edge);
}

// Every member is required. at() throws for a missing one and get<std::string>() throws for a
// non-string, and the throw leaves the layout's container unset.
ContainerInfo readContainer(const nlohmann::json& object) {
  ContainerInfo info;
  info.containName = object.at("containname").get<std::string>();
  info.width = dimension(object.at("width"));
  info.height = dimension(object.at("height"));
  info.bkImage = object.at("bkimage").get<std::string>();
  info.normalImage = object.at("normalimage").get<std::string>();
  info.overImage = object.at("overimage").get<std::string>();
  info.downImage = object.at("downimage").get<std::string>();
  return info;
}

}  // namespace

void CControlAttributes::readName(const nlohmann::json& object) { ctrlName = object.at("ctrlname").get<std::string>(); }

void CControlAttributes::readPosition(const nlohmann::json& object) {
  if (!object.contains("pos")) return;
  const auto& values = object.at("pos");
  const int x = dimension(values.at(0));
  const int y = dimension(values.at(1));
  const int width = dimension(values.at(2));
  const int height = dimension(values.at(3));
  // The rectangle holds right and bottom edges, not sizes: pos [10, 20, 30, 40] gives {10, 20, 40,
  // 60}. A pos with fewer than four entries throws at at().
  rect = {x, y, farEdge(values, x, width), farEdge(values, y, height)};
  // pos is set last, so it leaves kPositionUnchanged only once rect holds checked values, and
  // position() never returns an unchecked rectangle.
  pos = values.dump();
}

void CControlAttributes::read(const nlohmann::json& object) {
  readName(object);
  // A JSON boolean true becomes the text "true" through asText, so booleans and numbers parse like
  // their string forms in visibility().
  if (object.contains("visible")) visible = asText(object.at("visible"));
  readPosition(object);
}

void SliderAttributes::read(const nlohmann::json& object) {
  readName(object);
  if (object.contains("thumbimage")) thumbImage = object.at("thumbimage").get<std::string>();
  readPosition(object);
}

std::optional<bool> CControlAttributes::visibility() const {
  if (visible == kVisibleUnchanged) return std::nullopt;
  // Trimmed and lower-cased, so " TRUE " counts as true; any other text is logged and treated as
  // unchanged.
  const std::string text = toLowerAscii(trimBlanks(visible));
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  debugLog("layout: control \"" + ctrlName + "\" has an unknown visibility \"" + visible + "\"");
  return std::nullopt;
}

std::optional<ControlRect> CControlAttributes::position() const {
  if (pos == kPositionUnchanged) return std::nullopt;
  return rect;
}

std::unique_ptr<CControlAttributes> makeControlAttributes(std::string_view type) {
  std::unique_ptr<CControlAttributes> record;
  // Only these six texts make a record; any other type returns null, and the parser skips that
  // object.
  if (type == "option")
    record = std::make_unique<COptionAttributes>();
  else if (type == "button")
    record = std::make_unique<CButtonAttributes>();
  else if (type == "optver")
    record = std::make_unique<VerExAuttributes>();
  else if (type == "label")
    record = std::make_unique<CLabelAttributes>();
  else if (type == "combo")
    record = std::make_unique<CComboAttributes>();
  else if (type == "slider")
    record = std::make_unique<SliderAttributes>();
  if (record) record->type = std::string(type);
  return record;
}

std::vector<std::string> LayoutDescription::controlNames() const {
  std::vector<std::string> names;
  names.reserve(controls.size());
  for (const auto& control : controls) names.push_back(control->ctrlName);
  return names;
}

LayoutDescription parseLayoutDescription(std::string_view json, std::string_view origin) {
  LayoutDescription layout;
  // Marked partial from the start, so every early return below reports partial; missingFile stays
  // only for a file that could not be read.
  layout.status = LayoutReadStatus::partial;
  std::string error;
  const auto parsed = parseJson(json, &error);
  if (!parsed) {
    layout.error = error;
    debugLog("layout: " + std::string(origin) + ": " + layout.error);
    return layout;
  }
  try {
    const auto& document = *parsed;
    layout.container = readContainer(document.at("Containerinfo"));
    const auto& objects = document.at("Controlinfo");
    // Checked explicitly because a range-for over a JSON object or a single value would run
    // without throwing.
    if (!objects.is_array()) {
      layout.error = "\"Controlinfo\" is not an array";
      debugLog("layout: " + std::string(origin) + ": " + layout.error);
      return layout;
    }
    for (const auto& object : objects) {
      // A missing or non-string "type" throws here and stops the reading.
      auto record = makeControlAttributes(object.at("type").get<std::string>());
      if (!record) continue;
      // A record is pushed only after its read succeeds, so a control whose read throws is left
      // out while every control before it stays.
      record->read(object);
      layout.controls.push_back(std::move(record));
    }
    layout.status = LayoutReadStatus::complete;
  } catch (const nlohmann::json::exception& e) {
    layout.error = e.what();
    debugLog("layout: " + std::string(origin) + ": " + layout.error);
  }
  return layout;
}

LayoutDescription readLayoutDescription(const std::filesystem::path& folder, std::string_view fileName) {
  // Built by string concatenation rather than operator/, because fileName begins with "/" and
  // operator/ would treat it as absolute and drop the folder.
  const std::filesystem::path path(folder.string() + std::string(fileName));
  const auto bytes = readFile(path, kMaxLayoutBytes);
  if (!bytes) {
    LayoutDescription missing;
    missing.error = "cannot open " + path.string();
    debugLog("layout: " + missing.error);
    return missing;
  }
  auto layout = parseLayoutDescription(*bytes, path.string());
  // Only parse failures go to reportUnreadableFile; a file that cannot be opened is just logged
  // above.
  if (layout.status != LayoutReadStatus::complete) reportUnreadableFile(path, layout.error);
  return layout;
}

}  // namespace qel
