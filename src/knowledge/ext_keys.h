#pragma once
// Extension keys: buttons of a keyboard picture beyond the built-in ones, listed in
// the device folder's "/Config/ExtKeys.json":
//   {"ExtKeys": [{"name": "btn_KBKey_G5", "number": 337, "map": 337}, ...]}

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "knowledge/key_codes.h"

namespace qel {

constexpr std::string_view kExtKeysFile = "/Config/ExtKeys.json";
constexpr std::size_t kMaxExtKeysFileBytes = 1024 * 1024;

struct ExtKey {
  KeyCode number;  // the key record's default code
  KeyCode map;     // its current normal-layer code
  bool operator==(const ExtKey&) const = default;
};

// By control name (UTF-8), in name order.
using ExtKeyMap = std::map<std::string, ExtKey>;

// Reads deviceFolder + "/Config/ExtKeys.json". A missing, unreadable, oversized or
// malformed file, or an entry without a text "name" or with a "number" or "map" that
// is not a whole number 0 … 0xFFFFFFFF, gives an empty map and a debug line; a
// document without an "ExtKeys" array gives an empty map. A later entry with the
// name of an earlier one replaces it.
ExtKeyMap readExtKeys(std::string_view deviceFolder);

}  // namespace qel
