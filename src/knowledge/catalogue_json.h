#pragma once
// The catalogue document "Ndevice.json": an object whose "NDevice" array holds one
// object per supported device, in the order the program uses them.

#include <string>
#include <string_view>
#include <vector>

#include "knowledge/device_entry.h"

namespace qel {

// Builds one entry per device object; every key is optional and unknown keys are
// ignored. A member of the wrong type keeps its default and an element that is not
// an object is skipped; a document that is not JSON or has no "NDevice" array gives
// no entries. An entry whose "DevFolder" or image names would lead out of "res/"
// (absolute, or above it once ".." is resolved) is skipped. Each of these adds one
// line to problems.
std::vector<DeviceEntry> parseCatalogueJson(std::string_view text, std::vector<std::string>& problems);

// Lines naming every vendor/product pair that more than one entry claims.
std::vector<std::string> duplicateDeviceIds(const std::vector<DeviceEntry>& entries);

}  // namespace qel
