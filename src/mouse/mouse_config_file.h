#pragma once
// The mouse configuration files of a device folder: the working file
// "/Config/MouseConfig.json", the factory file "/Config/ResetMouseConfig.json" and
// the exchange files "*.Mouse.Config" (the working file plus "MouseName").
//
// Reading is all or nothing: a file that cannot be opened or parsed, or that has a
// member of the wrong type, leaves the model exactly as it was.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "mouse/mouse_model.h"

namespace qel::mouse {

using Json = nlohmann::json;

std::filesystem::path mouseConfigPath(const std::filesystem::path& deviceFolder);
std::filesystem::path mouseResetConfigPath(const std::filesystem::path& deviceFolder);

struct ConfigReadResult {
  bool ok = false;
  std::string error;  // what was wrong and where, when not ok

  explicit operator bool() const { return ok; }
};

// Reads the document's "mouseconfig" member into model (other top-level members
// are ignored). The binding tables start from the template; a "curporfile" outside
// 0 ... 2 reads as 0. On failure model is unchanged.
ConfigReadResult readMouseConfig(const Json& document, MouseModel& model);

// The whole document for model: {"mouseconfig": {...}} with a DPI step below 1
// written as 1.
Json mouseConfigDocument(const MouseModel& model);

// Parses a configuration file (working, factory or exchange file).
ConfigReadResult parseConfigFile(const std::filesystem::path& file, Json& document);

// Loads the working file of the device folder into model; on failure the model
// keeps its state and a debug line names the file and the fault.
ConfigReadResult loadMouseConfig(const std::filesystem::path& deviceFolder, MouseModel& model);
// Writes model to the working file, replacing it atomically (indentation 4).
bool saveMouseConfig(const std::filesystem::path& deviceFolder, const MouseModel& model);

}  // namespace qel::mouse
