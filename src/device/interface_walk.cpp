#include "device/interface_walk.h"

#include <algorithm>

#include "device/report_format.h"

namespace qel::device {

bool walkInterfaces(hid::System& system, const std::function<WalkStep(std::unique_ptr<hid::Handle>& probe)>& visit) {
  const auto interfaces = system.enumerate();
  const std::size_t count = std::min(interfaces.size(), kMaxInterfaces);
  for (std::size_t index = 0; index < count; ++index) {
    auto probe = system.open(interfaces[index].path, hid::Access::None);
    if (!probe) continue;
    const WalkStep step = visit(probe);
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
