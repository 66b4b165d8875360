/*
 * Holds count VirtualDevice units built from one set of options and routes text lines to them.
 * plug and unplug visit the units in order. plug stops at the first unit that fails and leaves the
 * earlier units plugged.
 */
#include "sim/virtual_units.h"

#include <sstream>

namespace qel::sim {

VirtualUnits::VirtualUnits(const VirtualDeviceOptions& options, std::size_t count) {
  // Even a count of 0 makes this one unit, so units_.front() always exists.
  units_.push_back(std::make_unique<VirtualDevice>(options));
  // The first unit has settled its instance (made from the process id when none was
  // given); the others derive theirs from it, so every unit stays apart.
  const VirtualDeviceOptions& first = units_.front()->options();
  for (std::size_t k = 2; k <= count; ++k) {
    VirtualDeviceOptions unitOptions = options;
    // For example, a first instance "keyboard_4242" gives "keyboard_4242_2" and "keyboard_4242_3".
    unitOptions.instance = first.instance + "_" + std::to_string(k);
    unitOptions.serial = first.serial + "_" + std::to_string(k);
    unitOptions.logFile.clear();
    // Unit k logs to the given file with ".k" appended, or does not log when no file was given.
    if (!options.logFile.empty()) unitOptions.logFile = options.logFile.string() + "." + std::to_string(k);
    units_.push_back(std::make_unique<VirtualDevice>(std::move(unitOptions)));
  }
}

bool VirtualUnits::plug(std::string* error) {
  for (auto& unit : units_) {
    if (!unit->plug(error)) return false;
  }
  return true;
}

void VirtualUnits::unplug() {
  for (auto& unit : units_) unit->unplug();
}

std::string VirtualUnits::command(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  // A line whose first word is not "unit" goes to unit 1 unchanged.
  if (verb != "unit") return units_.front()->command(line);
  std::size_t number = 0;
  in >> number;
  // A missing or non-numeric N fails the stream and lands here, and so does "unit 0".
  if (!in || number < 1 || number > units_.size()) {
    return "error: unit N COMMAND, N from 1 to " + std::to_string(units_.size());
  }
  std::string rest;
  std::getline(in, rest);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  return units_[number - 1]->command(rest);
}

}  // namespace qel::sim
