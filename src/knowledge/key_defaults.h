#pragma once
// The key records a keyboard model starts from: one per keyboard button, then one
// per extension key whose name no button has.

#include <string>
#include <vector>

#include "knowledge/ext_keys.h"
#include "knowledge/key_codes.h"

namespace qel {

struct KeyDefault {
  std::string buttonName;  // the control name, "btn_KBKey_A"
  KeyCode defaultCode;
  KeyCode currentCode;  // the normal-layer function
};

// The 240 keyboard buttons in table order (both codes the row's code), then the
// extension keys in name order (default "number", current "map"). An extension key
// named like a keyboard button leaves the button's record as it is.
std::vector<KeyDefault> keyDefaults(const ExtKeyMap& extKeys);

}  // namespace qel
