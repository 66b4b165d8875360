/*
 * Turns a battery level into its shown text: "80%" for 80, "--" for anything outside 0 to 100.
 */
#include "app/battery_text.h"

namespace qel::shell {

std::string batteryText(int percent) {
  if (percent < 0 || percent > 100) return "--";
  return std::to_string(percent) + "%";
}

}  // namespace qel::shell
