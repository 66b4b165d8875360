/*
 * Builds the link and routes each call by kind: the selectors pick the keyboard's or mouse's
 * record and shortcut, and send and request hand packets to the transport's current session.
 */
#include "device/device_link.h"

#include <string>

#include "device/direct_open.h"
#include "platform/debug_log.h"

namespace qel::device {

// transport_ is built from state_, so state_ must come before it in the header's member order, as
// it does.
DeviceLink::DeviceLink(hid::System& system, TransportTiming timing)
    : system_(system), transport_(state_, std::move(timing)) {}

void DeviceLink::setBridge(std::shared_ptr<BluetoothBridge> bridge) { transport_.setBridge(std::move(bridge)); }

void DeviceLink::setMacroImageEncoder(MacroImageEncoder encoder) { macroEncoder_ = std::move(encoder); }

CommandRecord& DeviceLink::commandRecord(DeviceKind kind) {
  // Any kind but Keyboard gets the mouse's record.
  return kind == DeviceKind::Keyboard ? keyboardRecord_ : mouseRecord_;
}

KeyShortcut& DeviceLink::keyShortcut(DeviceKind kind) {
  return kind == DeviceKind::Keyboard ? keyboardShortcut_ : mouseShortcut_;
}

int DeviceLink::send(DeviceKind kind, std::uint8_t command, std::uint8_t bank, std::uint16_t address,
                     std::span<const std::uint8_t> data) {
  // Only the value field of the session's result is returned.
  return transport_.session().buildAndSend(kind, command, bank, address, data).value;
}

ReadStatus DeviceLink::request(DeviceKind kind, std::uint8_t command, std::uint8_t bank, std::uint16_t address,
                               std::uint8_t length, Report& reply) {
  return transport_.session().request(kind, command, bank, address, length, reply);
}

}  // namespace qel::device
