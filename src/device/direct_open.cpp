/*
 * Finds and opens a device's input and command interfaces by vendor id, product id and optional
 * product string. It keeps them in the link state as the open read and write handles, next to the
 * last matching probe. closeOpenHandles closes and clears all three, and directOpen calls it
 * before it walks the interfaces.
 */
#include "device/direct_open.h"

#include <memory>
#include <string>

#include "device/interface_walk.h"
#include "platform/debug_log.h"
#include "platform/text.h"

namespace qel::device {

namespace {

// This only closes the handle; the caller clears or replaces the slot afterwards.
void closeAndClear(std::shared_ptr<hid::Handle> handle) {
  if (handle) handle->close();
}

}  // namespace

int closeOpenHandles(LinkState& state) {
  closeAndClear(state.probeHandle());
  closeAndClear(state.openReadHandle());
  closeAndClear(state.openWriteHandle());
  state.setProbeHandle(nullptr);
  state.setOpenReadHandle(nullptr);
  state.setOpenWriteHandle(nullptr);
  return 1;
}

int directOpen(hid::System& system, LinkState& state, std::uint32_t productId, std::uint32_t vendorId,
               std::string_view productString) {
  // Handles of an earlier open must not pair up with this device's.
  closeOpenHandles(state);
  const std::u16string wanted = toUtf16(productString);
  state.connected = false;
  walkInterfaces(system, [&](std::unique_ptr<hid::Handle>& probe) {
    const hid::InterfaceInfo& info = probe->info();
    // Reset before each check; only the walk stopping on a complete pair keeps a true value from a
    // matching interface.
    state.connected = false;
    const bool accepted =
        info.vendorId == vendorId && info.productId == productId && (wanted.empty() || wanted == info.product);
    if (!accepted) return WalkStep::Next;
    state.connected = true;
    if (isInputInterface(info)) {
      // A later matching interface in the same role replaces the earlier handle, closing it first.
      if (auto handle = system.open(info.path, hid::Access::Read)) {
        closeAndClear(state.openReadHandle());
        state.setOpenReadHandle(std::move(handle));
      }
    } else if (isCommandInterface(info)) {
      if (auto handle = system.open(info.path, hid::Access::Write)) {
        closeAndClear(state.openWriteHandle());
        state.setOpenWriteHandle(std::move(handle));
      }
    }
    closeAndClear(state.probeHandle());
    // The probe moves from the walk into the state and closes the previous probe, so the last
    // matching interface stays open.
    state.setProbeHandle(std::move(probe));
    return state.openReadHandle() && state.openWriteHandle() ? WalkStep::Stop : WalkStep::Next;
  });
  if (!state.connected) {
    debugLog("direct open: no interface of vendor " + std::to_string(vendorId) + " product " +
             std::to_string(productId) + " \"" + std::string(productString) + "\"");
  }
  return state.connected ? 1 : 0;
}

}  // namespace qel::device
