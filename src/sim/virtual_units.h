#pragma once
// Several units of one model in one process, as two identical keyboards on one
// desk: the same ids and product name, each with its own instance and serial (the
// first keeps the given ones, unit k gets "_k" appended) and its own memory.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "sim/virtual_device.h"

namespace qel::sim {

class VirtualUnits {
 public:
  VirtualUnits(const VirtualDeviceOptions& options, std::size_t count);

  // Plugs every unit in; false with a reason when one cannot join the bus.
  bool plug(std::string* error = nullptr);
  void unplug();

  // "unit K COMMAND" runs the command on unit K (from 1); any other line on unit 1,
  // so that a single unit is driven exactly as before.
  std::string command(const std::string& line);

  std::size_t size() const { return units_.size(); }
  VirtualDevice& unit(std::size_t index) { return *units_.at(index); }

 private:
  std::vector<std::unique_ptr<VirtualDevice>> units_;
};

}  // namespace qel::sim
