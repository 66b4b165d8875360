/*
 * Lists at most kMaxInterfaces interfaces and visits each one through a handle opened with
 * Access::None. A visitor returning Stop ends the walk, and walkInterfaces then returns true;
 * otherwise it returns false after the last interface. The two predicates pick the input and
 * command interfaces by their usage page and the shared vendor usage.
 */
#include "device/interface_walk.h"

#include <algorithm>

#include "device/report_format.h"

namespace qel::device {

std::vector<hid::InterfaceInfo> listInterfaces(hid::System& system) {
  auto interfaces = system.enumerate();
  if (interfaces.size() > kMaxInterfaces) interfaces.resize(kMaxInterfaces);
  return interfaces;
}

bool walkInterfaces(hid::System& system, const ProbeVisitor& visit) {
  return walkInterfaces(system, listInterfaces(system), visit);
}

bool walkInterfaces(hid::System& system, std::span<const hid::InterfaceInfo> interfaces, const ProbeVisitor& visit) {
  // The cap is applied again because a caller may pass its own list.
  const std::size_t count = std::min(interfaces.size(), kMaxInterfaces);
  for (std::size_t index = 0; index < count; ++index) {
    auto probe = system.open(interfaces[index].path, hid::Access::None);
    // An interface that cannot be opened is skipped without calling the visitor.
    if (!probe) continue;
    const WalkStep step = visit(probe);
    // The probe is closed only if it still holds a handle after the visit.
    if (probe) probe->close();
    if (step == WalkStep::Stop) return true;
  }
  return false;
}

bool isInputInterface(const hid::InterfaceInfo& info) {
  return info.usagePage == kInputUsagePage && info.usage == kVendorUsage;
}

bool isCommandInterface(const hid::InterfaceInfo& info) {
  return info.usagePage == kCommandUsagePage && info.usage == kVendorUsage;
}

}  // namespace qel::device
