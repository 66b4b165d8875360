#pragma once
// The mouse configuration files of a device folder: the working file
// "/Config/MouseConfig.json", the factory file "/Config/ResetMouseConfig.json" and
// the exchange files "*.Mouse.Config" (the working file plus "MouseName").
//
// Reading is all or nothing: a file that cannot be opened or parsed, or that has a
// member of the wrong type, leaves the model exactly as it was. Loading the working
// file never leaves the page without a usable configuration: a damaged file is kept
// aside and the factory values take its place.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "mouse/mouse_model.h"
#include "mouse/mouse_ranges.h"

namespace qel::mouse {

using Json = nlohmann::json;

std::filesystem::path mouseConfigPath(const std::filesystem::path& deviceFolder);
std::filesystem::path mouseResetConfigPath(const std::filesystem::path& deviceFolder);

struct ConfigReadResult {
  bool ok = false;
  std::string error;  // what was wrong and where, when not ok
  // Loading only: the working file was missing or unusable and the factory values
  // (the factory file, or built-in values when that is damaged too) took its place.
  bool factoryValues = false;
  // Loading only: false when a damaged working file could not be kept aside; it must
  // then not be written over.
  bool saveAllowed = true;
  std::vector<ValueIssue> clamped;  // loading only: values brought into range

  explicit operator bool() const { return ok; }
};

// Reads the document's "mouseconfig" member into model (other top-level members
// are ignored). The binding tables start from the template; a "curporfile" outside
// 0 ... 2 reads as 0. On failure model is unchanged.
ConfigReadResult readMouseConfig(const Json& document, MouseModel& model);

// Reads the sections the document's "mouseconfig" carries onto model, keeping what
// it does not carry; a section present is read in full. Refused when it carries
// none of them. On failure model is unchanged.
ConfigReadResult readMouseConfigOnto(const Json& document, MouseModel& model);
// The mouse sections ("mousekey", "mousekeyMacro", "mouseadv", "mouseled",
// "mousemain") the document's "mouseconfig" carries.
std::vector<std::string> mouseSectionsIn(const Json& document);

// The whole document for model: {"mouseconfig": {...}} with a DPI step below 1
// written as 1.
Json mouseConfigDocument(const MouseModel& model);

// Parses a configuration file (working, factory or exchange file).
ConfigReadResult parseConfigFile(const std::filesystem::path& file, Json& document);

// Factory buttons ("K%d_DEF"), DPI levels from "profile_reset%d" with the offered
// levels enabled, white lighting: for a device whose factory file is damaged too.
// The model's description must be filled.
void builtInMouseConfig(const std::filesystem::path& deviceFolder, MouseModel& model);

// Loads the working file of the device folder into model (whose description must be
// filled). Not ok when the file was missing or unusable: an unusable one is kept
// aside (reportUnreadableFile) and the model takes the factory values instead. Every
// value read is brought into range (see clampMouseValues) with a debug line.
ConfigReadResult loadMouseConfig(const std::filesystem::path& deviceFolder, MouseModel& model);
// Writes model to the working file, replacing it atomically (indentation 4).
bool saveMouseConfig(const std::filesystem::path& deviceFolder, const MouseModel& model);

}  // namespace qel::mouse
