#pragma once
// The macro file's record of which device keys play each macro ("BindKeysInfo"). A
// device writes it after its keys went out, so the macro page can list the bound keys
// and ask before a bound macro is deleted.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "macro/macro_store.h"

namespace qel::macro {

// (group GUID, macro GUID) -> the names of the keys that play it.
using DeviceBindings = std::map<std::pair<std::string, std::string>, std::vector<std::string>>;

// Makes the bindings of one configuration of one device those of bound, leaving other
// devices and configurations alone, and writes the macro file when anything changed.
// True when something changed (the page is then told); a macro bound that the store
// does not have is skipped.
bool replaceDeviceBindings(MacroStore& store, const std::u16string& device, const std::string& config,
                           const DeviceBindings& bound);

}  // namespace qel::macro
