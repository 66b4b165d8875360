#pragma once
// How a battery level reads wherever the program shows one (the status card, the
// device cards on the home page), so that the same reading never shows as "80" in
// one place and "80%" in another.

#include <string>

namespace qel::shell {

// "80%" for a level of 0 to 100; "--" for an unknown level (the device gave none,
// or a value out of range, which is never passed off as a reading).
std::string batteryText(int percent);

}  // namespace qel::shell
