#pragma once
// The Bluetooth name list: the names of the encrypted "ble.json", joined with ","
// (no separator after the last), for the Bluetooth bridge.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "knowledge/catalogue_options.h"

namespace qel {

// Decrypts programFolder/res/Home/Icons/ble.json in memory (its plain text never
// touches the disk) and returns the joined names. A missing, undecryptable or
// malformed file gives an empty list and a debug line. A plain-text ".temp" copy
// left beside it by older versions is removed, never read.
std::string LoadBleNames(const std::filesystem::path& programFolder, const CatalogueOptions& options = {});

// The joined names of a decrypted document: an object whose "bleString" is an array
// of strings. Elements that are not strings are skipped (noted in *problem); a
// document that is not JSON, or not an object, gives nullopt and *problem.
std::optional<std::string> joinBleNames(std::string_view jsonText, std::string* problem = nullptr);

}  // namespace qel
