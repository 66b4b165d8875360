#pragma once
// The walk over the machine's HID interfaces that discovery and the direct open
// share: at most the first 100 interfaces are examined, each through a probe
// handle opened with no access rights. An interface that cannot be opened is
// skipped.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "device/hid.h"

namespace qel::device {

inline constexpr std::size_t kMaxInterfaces = 100;

enum class WalkStep { Next, Stop };

using ProbeVisitor = std::function<WalkStep(std::unique_ptr<hid::Handle>& probe)>;

// The interfaces a walk examines: the first 100 the system lists. Listing costs a
// device's attribute read each (on the bus, up to a time-out for a silent one), so
// a scan over many entries lists once and walks that list for each.
std::vector<hid::InterfaceInfo> listInterfaces(hid::System& system);

// Calls visit for each interface that opened, with its probe handle (whose info()
// holds the attributes). The visitor may keep the probe; otherwise it is closed.
// Returns true when the visitor stopped the walk.
bool walkInterfaces(hid::System& system, const ProbeVisitor& visit);
// The same over interfaces listed before (at most the first 100 are examined).
bool walkInterfaces(hid::System& system, std::span<const hid::InterfaceInfo> interfaces, const ProbeVisitor& visit);

// The usage pair names the input or the command interface.
bool isInputInterface(const hid::InterfaceInfo& info);
bool isCommandInterface(const hid::InterfaceInfo& info);

}  // namespace qel::device
