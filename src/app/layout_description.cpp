#include "app/layout_description.h"

#include <nlohmann/json.hpp>

#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace qel {
namespace {

constexpr std::size_t kMaxLayoutBytes = 4u * 1024u * 1024u;

// "visible" as text: a text member as it is, any other value as its JSON form.
std::string asText(const nlohmann::json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

ContainerInfo readContainer(const nlohmann::json& object) {
  ContainerInfo info;
  info.containName = object.at("containname").get<std::string>();
  info.width = object.at("width").get<int>();
  info.height = object.at("height").get<int>();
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
  const int x = values.at(0).get<int>();
  const int y = values.at(1).get<int>();
  const int width = values.at(2).get<int>();
  const int height = values.at(3).get<int>();
  rect = {x, y, x + width, y + height};
  pos = values.dump();
}

void CControlAttributes::read(const nlohmann::json& object) {
  readName(object);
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
  layout.status = LayoutReadStatus::partial;
  try {
    const auto document = nlohmann::json::parse(json);
    layout.container = readContainer(document.at("Containerinfo"));
    const auto& objects = document.at("Controlinfo");
    if (!objects.is_array()) {
      layout.error = "\"Controlinfo\" is not an array";
      debugLog("layout: " + std::string(origin) + ": " + layout.error);
      return layout;
    }
    for (const auto& object : objects) {
      auto record = makeControlAttributes(object.at("type").get<std::string>());
      if (!record) continue;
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
  const std::filesystem::path path(folder.string() + std::string(fileName));
  const auto bytes = readFile(path, kMaxLayoutBytes);
  if (!bytes) {
    LayoutDescription missing;
    missing.error = "cannot open " + path.string();
    debugLog("layout: " + missing.error);
    return missing;
  }
  return parseLayoutDescription(*bytes, path.string());
}

}  // namespace qel
